/*
 * Picks the colour class of one leaf of the syntax tree from its kind, its parent's kind, its text
 * and the language. leaf_class first asks kind_class, which looks at kinds alone, and falls back
 * on the text only if no kind rule applies. In both, the first match wins, so the order of the
 * tests is part of the result.
 */
#include "syntax/leaf_class.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "syntax/lexical.hpp"

namespace vyr {
namespace {

using Words = std::initializer_list<std::string_view>;

bool is_one_of(std::string_view kind, Words words) {
  return std::ranges::find(words, kind) != words.end();
}

// Matches substrings, so one word covers a family of kinds: "string" also takes "string_content"
// and "raw_string_literal".
bool contains_any(std::string_view kind, Words words) {
  return std::ranges::any_of(words, [kind](std::string_view w) { return kind.contains(w); });
}

bool is_function_kind(std::string_view kind, Language language) {
  return (language == Language::Css && kind == "function_name") ||
         (language == Language::Bash && kind == "command_name");
}

bool is_selector_kind(std::string_view kind, Language language) {
  return language == Language::Css &&
         is_one_of(kind, {"tag_name", "class_name", "id_name", "namespace_name",
                          "nesting_selector", "class_selector", "id_selector",
                          "universal_selector"});
}

bool is_own_attribute_kind(std::string_view kind, Language language) {
  return (language == Language::Css &&
          is_one_of(kind, {"property_name", "feature_name", "attribute_name", "plain_value"})) ||
         (language == Language::Bash && kind == "variable_name");
}

bool is_string_kind(std::string_view kind) {
  return contains_any(kind, {"string", "template"}) ||
         is_one_of(kind, {"escape_sequence", "character_literal"});
}

// Grammars that call a truth value "boolean" get the number colour here, while the kinds "true"
// and "false" go on to the keyword rule.
bool is_number_kind(std::string_view kind) {
  return contains_any(kind, {"number", "integer", "float"}) ||
         is_one_of(kind, {"boolean", "integer_scalar", "float_scalar", "boolean_scalar"});
}

bool is_attribute_kind(std::string_view kind) {
  return kind.contains("attribute") || kind == "decorator";
}

bool is_type_kind(std::string_view kind) {
  return kind.contains("type") || is_one_of(kind, {"primitive_type", "type_identifier", "unit"});
}

bool is_literal_keyword_kind(std::string_view kind) {
  return is_one_of(kind, {"true", "false", "none", "null", "null_scalar", "at_keyword", "important"});
}

bool is_name_kind(std::string_view kind) {
  return is_one_of(kind, {"identifier", "property_identifier", "word"});
}

bool is_call_parent_kind(std::string_view kind) {
  return contains_any(kind, {"function", "call"}) || kind == "method_definition";
}

bool is_punctuation_text(std::string_view text) {
  return is_one_of(text, {"{", "}", "(", ")", "[", "]", ";", ","});
}

// all_of is true for an empty range, so without the first test an empty leaf would count as an
// operator.
bool is_operator_text(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, is_operator_char);
}

// Rules that look only at the kinds, in their order of precedence.
std::optional<HighlightClass> kind_class(std::string_view k, std::string_view p,
                                         Language language) {
  if (is_comment_kind(k)) return HighlightClass::Comment;
  // The parent is tested as well because the visible text can be a child of the named node: a word
  // inside a Bash "command_name" is coloured as the function.
  if (is_function_kind(k, language) || is_function_kind(p, language)) return HighlightClass::Function;
  if (is_selector_kind(k, language) || is_selector_kind(p, language)) return HighlightClass::Type;
  // Looks at the leaf alone, unlike its neighbours, so children of such nodes are left to the
  // later rules.
  if (is_own_attribute_kind(k, language)) return HighlightClass::Attribute;
  if (is_string_kind(k) || is_string_kind(p)) return HighlightClass::String;
  // Only the leaf's own kind counts, so a CSS "unit" inside a number value is not a number and
  // becomes a Type two rules on.
  if (is_number_kind(k)) return HighlightClass::Number;
  if (is_attribute_kind(k) || is_attribute_kind(p)) return HighlightClass::Attribute;
  // Comes after the string and attribute rules, so a kind that also contains "type" is claimed by
  // them first.
  if (is_type_kind(k) || is_type_kind(p)) return HighlightClass::Type;
  return std::nullopt;
}

}  // namespace

bool is_comment_kind(std::string_view kind) { return kind.contains("comment"); }

HighlightClass leaf_class(std::string_view kind, std::string_view parent_kind,
                          std::string_view text, Language language) {
  if (const auto by_kind = kind_class(kind, parent_kind, language)) {
    return *by_kind;
  }
  // Tested before keywords, so a word known to both lists is coloured as a type.
  if (is_type_name(text)) return HighlightClass::Type;
  if (is_keyword(text, language) || is_literal_keyword_kind(kind)) return HighlightClass::Keyword;
  // The parent test catches the name in a "macro_invocation", whose own text has no "!". It
  // precedes the call rule and the punctuation rules, so other leaves directly under such a node
  // are coloured as macro too.
  if (language == Language::Rust && (text.ends_with('!') || parent_kind.contains("macro"))) {
    return HighlightClass::Macro;
  }
  // An "identifier" under "call_expression" or "function_item" is a function name; the same
  // identifier elsewhere goes on to the tests below.
  if (is_name_kind(kind) && is_call_parent_kind(parent_kind)) return HighlightClass::Function;
  if (is_punctuation_text(text)) return HighlightClass::Punctuation;
  if (is_operator_text(text)) return HighlightClass::Operator;
  // A last guess for names that no rule has claimed: an ASCII capital, as in "Point", suggests a
  // type.
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') return HighlightClass::Type;
  return HighlightClass::Plain;
}

}  // namespace vyr
