#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "buffer/language.hpp"

namespace vyr {

enum class SymbolKind : uint8_t {
  Import = 0,
  Enum = 1,
  Class = 2,
  Field = 3,
  Impl = 4,
  Function = 5,
};

// A named declaration of the file, as the outline, breadcrumbs and folds show it.
struct OutlineSymbol {
  std::string name;
  uint64_t line = 0;      // 1-based first line
  uint64_t end_line = 0;  // 1-based last line
  SymbolKind kind = SymbolKind::Import;
  uint8_t depth = 0;  // enclosing container nodes, saturating

  bool operator==(const OutlineSymbol&) const = default;
};

// Appends, in tree order, the symbols of `node` and its descendants. `text` is the text the
// tree was parsed from; `starts` are the caller's line starts, so symbol lines follow the
// caller's line rule rather than the parser's "\n" rows. Walks with a cursor, not recursion.
void extract_symbols(TSNode node, Language language, std::string_view text,
                     std::span<const uint64_t> starts, uint8_t depth,
                     std::vector<OutlineSymbol>& symbols);

// Stable sort by line, then depth (outer first).
void sort_symbols(std::vector<OutlineSymbol>& symbols);

}  // namespace vyr
