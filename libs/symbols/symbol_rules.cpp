/*
 * Decides from a syntax node's kind string whether the node is a symbol, and under which label.
 * symbol_of picks the rules of the language; these map node kinds to a SymbolKind and take the
 * label from a name child, a key or the node's own text. Rules that depend on position read the
 * Ancestry handed in. is_container_kind is a separate table that only affects the depth of
 * children, so a kind can be in one and not the other. No state is kept between calls.
 */
#include "symbols/symbol_rules.hpp"

#include <algorithm>
#include <utility>
#include <initializer_list>

#include "syntax/ts_handles.hpp"

namespace vyr {
namespace {

using Kinds = std::initializer_list<std::string_view>;

bool is_one_of(std::string_view kind, Kinds kinds) {
  return std::ranges::find(kinds, kind) != kinds.end();
}

std::string_view kind_of(TSNode node) { return ts_node_type(node); }

// Both offsets are clamped to the text, and the end to no less than the start, so a node reaching
// past the text gives a shorter or empty view and substr cannot throw. The view points into
// `text`, so callers copy it before returning a label.
std::string_view node_text(TSNode node, std::string_view text) {
  const size_t start = std::min<size_t>(ts_node_start_byte(node), text.size());
  const size_t end = std::clamp<size_t>(ts_node_end_byte(node), start, text.size());
  return text.substr(start, end - start);
}

// The early return matters: for a blank string both searches give npos, and the length sum below
// would be meaningless.
std::string_view trim(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const size_t first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) {
    return {};
  }
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

// Removes every leading and trailing `c`, not one matched pair, so uneven runs such as "## Setup
// #" are stripped too.
std::string_view strip_all(std::string_view s, char c) {
  while (!s.empty() && s.front() == c) s.remove_prefix(1);
  while (!s.empty() && s.back() == c) s.remove_suffix(1);
  return s;
}

// Turns the parser's null node into an empty optional, so callers never read a null node.
std::optional<TSNode> field(TSNode node, std::string_view name) {
  const TSNode child =
      ts_node_child_by_field_name(node, name.data(), static_cast<uint32_t>(name.size()));
  return ts_node_is_null(child) ? std::nullopt : std::optional(child);
}

// Prefers the grammar's "name" field. Failing that, it takes the first direct child of an
// identifier-like kind, without looking deeper; a node with neither gives no name and so no
// symbol.
std::optional<std::string> declared_name(TSNode node, std::string_view text) {
  if (const auto name = field(node, "name")) {
    return std::string(node_text(*name, text));
  }
  TreeCursor cursor(node);
  for (bool more = cursor.goto_first_child(); more; more = cursor.goto_next_sibling()) {
    const TSNode child = cursor.node();
    if (is_one_of(kind_of(child), {"identifier", "type_identifier", "field_identifier",
                                   "property_identifier", "word"})) {
      return std::string(node_text(child, text));
    }
  }
  return std::nullopt;
}

// find gives npos for a one-line node, and substr then keeps the whole text. "use std::{" is the
// label of an import that spans three lines.
std::string first_line(TSNode node, std::string_view text) {
  std::string_view s = node_text(node, text);
  s = s.substr(0, s.find('\n'));
  if (s.ends_with('\r')) {
    s.remove_suffix(1);
  }
  return std::string(trim(s));
}

// Takes white space off first so the quotes are at the ends, then double quotes, then single ones,
// then any blanks that were inside them: 'deps' becomes deps. A pair without a "key" field is no
// symbol.
std::optional<std::string> key_name(TSNode node, std::string_view text) {
  const auto key = field(node, "key");
  if (!key) {
    return std::nullopt;
  }
  return std::string(trim(strip_all(strip_all(trim(node_text(*key, text)), '"'), '\'')));
}

// Carries a missing name through as "no symbol", so the rules can pass on a lookup result
// unchecked.
std::optional<NamedKind> named(SymbolKind kind, std::optional<std::string> name) {
  if (!name) {
    return std::nullopt;
  }
  return NamedKind{kind, std::move(*name)};
}

std::optional<NamedKind> rust_symbol(TSNode node, std::string_view text) {
  const std::string_view kind = kind_of(node);
  if (kind == "use_declaration") return NamedKind{SymbolKind::Import, first_line(node, text)};
  if (kind == "function_item") return named(SymbolKind::Function, declared_name(node, text));
  if (kind == "struct_item") return named(SymbolKind::Class, declared_name(node, text));
  if (kind == "enum_item") return named(SymbolKind::Enum, declared_name(node, text));
  if (kind == "field_declaration") return named(SymbolKind::Field, declared_name(node, text));
  // The label names the type and not the trait: "impl Show for Point" becomes "impl Point".
  // Without a "type" field the first line stands in.
  if (kind == "impl_item") {
    const auto type = field(node, "type");
    return NamedKind{SymbolKind::Impl, type ? "impl " + std::string(node_text(*type, text))
                                            : first_line(node, text)};
  }
  return std::nullopt;
}

// Reads the keyword from the text of the whole declaration, so in "const a = 1, b = 2" both
// declarators count, while those of "let c = 3" do not.
bool is_const_declarator(const Ancestry& ancestry, std::string_view text) {
  return ancestry.parent && kind_of(*ancestry.parent) == "lexical_declaration" &&
         trim(node_text(*ancestry.parent, text)).starts_with("const ");
}

// Interfaces and enums are symbols in TypeScript only, and const declarators in JavaScript only.
// Functions, methods and classes are shared by both.
std::optional<NamedKind> script_symbol(TSNode node, const Ancestry& ancestry, Language language,
                                       std::string_view text) {
  const std::string_view kind = kind_of(node);
  if (is_one_of(kind, {"function_declaration", "method_definition"})) {
    return named(SymbolKind::Function, declared_name(node, text));
  }
  if (kind == "class_declaration" ||
      (language == Language::TypeScript && kind == "interface_declaration")) {
    return named(SymbolKind::Class, declared_name(node, text));
  }
  if (language == Language::TypeScript && kind == "enum_declaration") {
    return named(SymbolKind::Enum, declared_name(node, text));
  }
  if (language == Language::JavaScript && kind == "variable_declarator" &&
      is_const_declarator(ancestry, text)) {
    return named(SymbolKind::Field, declared_name(node, text));
  }
  return std::nullopt;
}

std::optional<NamedKind> python_symbol(TSNode node, std::string_view text) {
  const std::string_view kind = kind_of(node);
  if (kind == "function_definition") return named(SymbolKind::Function, declared_name(node, text));
  if (kind == "class_definition") return named(SymbolKind::Class, declared_name(node, text));
  return std::nullopt;
}

// In {"a": {"inner": 1}} the pair "a" has an object and then the document above it. The pair
// "inner" also has an object as parent, but a pair as grandparent, so it is left out.
bool is_top_level_json_pair(const Ancestry& ancestry) {
  return ancestry.parent && kind_of(*ancestry.parent) == "object" && ancestry.grandparent &&
         is_one_of(kind_of(*ancestry.grandparent), {"document", "program"});
}

// Two levels of ancestors would not show nesting here, so the walk's flag is used: it is set below
// any pair, at whatever depth.
bool is_top_level_yaml_pair(const Ancestry& ancestry) {
  return ancestry.parent && kind_of(*ancestry.parent) == "block_mapping" &&
         !ancestry.under_mapping_pair;
}

// "## Setup ##" with its line break loses the break, then the markers on both sides, then the
// blanks left around "Setup".
std::string markdown_heading_name(TSNode node, std::string_view text) {
  // Trimmed first so a closing "##" before the line break goes too.
  return std::string(trim(strip_all(trim(node_text(node, text)), '#')));
}

// A selector list may span lines; its name is drawn on one line, every run of white space one blank.
std::string css_rule_name(TSNode node, std::string_view text) {
  const std::string_view s = node_text(node, text);
  std::string name;
  bool blank = false;
  // A blank is only noted when seen and written before the next visible character, so a run of
  // white space gives one blank. The selector text "a,\n  b\t>\r\n  c" becomes "a, b > c".
  for (char c : trim(s.substr(0, s.find('{')))) {
    const bool space = std::string_view(" \t\r\n\v\f").find(c) != std::string_view::npos;
    if (!space && blank) name += ' ';
    if (!space) name += c;
    blank = space;
  }
  return name;
}

}  // namespace

// A case whose test fails breaks out to the final nullopt. Plain has no symbols at all.
std::optional<NamedKind> symbol_of(TSNode node, const Ancestry& ancestry, Language language,
                                   std::string_view text) {
  const std::string_view kind = kind_of(node);
  switch (language) {
    case Language::Rust: return rust_symbol(node, text);
    case Language::TypeScript:
    case Language::JavaScript: return script_symbol(node, ancestry, language, text);
    case Language::Python: return python_symbol(node, text);
    case Language::Json:
      if (kind == "pair" && is_top_level_json_pair(ancestry)) {
        return named(SymbolKind::Field, key_name(node, text));
      }
      break;
    case Language::Yaml:
      if (kind == "block_mapping_pair" && is_top_level_yaml_pair(ancestry)) {
        return named(SymbolKind::Field, key_name(node, text));
      }
      break;
    case Language::Bash:
      if (kind == "function_definition") {
        return named(SymbolKind::Function, declared_name(node, text));
      }
      break;
    case Language::Css:
      if (kind == "rule_set") return NamedKind{SymbolKind::Class, css_rule_name(node, text)};
      break;
    case Language::Toml:
      if (is_one_of(kind, {"table", "table_array_element"})) {
        return NamedKind{SymbolKind::Class, first_line(node, text)};
      }
      break;
    case Language::Markdown:
      if (kind == "atx_heading") return NamedKind{SymbolKind::Class, markdown_heading_name(node, text)};
      break;
    case Language::Plain: break;
  }
  return std::nullopt;
}

// Also lists kinds that are no symbols themselves: a Rust "mod_item" puts its functions at depth 1
// without an entry of its own, and the root JSON object does the same for top-level keys.
bool is_container_kind(std::string_view kind, Language language) {
  switch (language) {
    case Language::Rust: return is_one_of(kind, {"impl_item", "struct_item", "enum_item", "mod_item"});
    case Language::TypeScript:
    case Language::JavaScript: return is_one_of(kind, {"class_declaration", "interface_declaration"});
    case Language::Python: return kind == "class_definition";
    case Language::Json: return kind == "object";
    case Language::Yaml: return kind == "block_mapping";
    case Language::Css: return kind == "rule_set";
    case Language::Bash:
    case Language::Toml:
    case Language::Markdown:
    case Language::Plain: break;
  }
  return false;
}

}  // namespace vyr
