#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <tree_sitter/api.h>

#include "buffer/language.hpp"
#include "symbols/outline.hpp"

namespace vyr {

// What the walk knows of a node's ancestors; nodes are never asked for their parents.
struct Ancestry {
  std::optional<TSNode> parent;
  std::optional<TSNode> grandparent;
  bool under_mapping_pair = false;  // some ancestor is a YAML "block_mapping_pair"
};

struct NamedKind {
  SymbolKind kind;
  std::string name;
};

// The kind and label of a node's symbol, or none when the node is no symbol.
std::optional<NamedKind> symbol_of(TSNode node, const Ancestry& ancestry, Language language,
                                   std::string_view text);

// Whether the node's children sit one level deeper in the outline.
bool is_container_kind(std::string_view kind, Language language);

}  // namespace vyr
