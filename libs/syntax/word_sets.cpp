/*
 * Answers whether a word is a keyword or a type name and whether a byte is an operator character.
 * is_keyword picks a table through keywords_of and searches it, while is_type_name searches one
 * list whatever the language. Tables are compile-time arrays compared by exact, case-sensitive
 * match, and their order carries no meaning.
 */
#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "syntax/lexical.hpp"

namespace vyr {
namespace {

using namespace std::string_view_literals;

// Case matters, which is why both `self` and `Self` are listed.
constexpr std::array kRustKeywords = {
    "as"sv,    "async"sv, "await"sv, "break"sv,  "const"sv,  "continue"sv, "crate"sv, "dyn"sv,
    "else"sv,  "enum"sv,  "extern"sv, "false"sv, "fn"sv,     "for"sv,      "if"sv,    "impl"sv,
    "in"sv,    "let"sv,   "loop"sv,  "match"sv,  "mod"sv,    "move"sv,     "mut"sv,   "pub"sv,
    "ref"sv,   "return"sv, "self"sv, "Self"sv,   "static"sv, "struct"sv,   "super"sv, "trait"sv,
    "true"sv,  "type"sv,  "unsafe"sv, "use"sv,   "where"sv,  "while"sv,    "box"sv,   "yield"sv,
};

// Shared by TypeScript and JavaScript.
constexpr std::array kScriptKeywords = {
    "as"sv,        "async"sv,     "await"sv,    "break"sv,   "case"sv,      "catch"sv,
    "class"sv,     "const"sv,     "continue"sv, "default"sv, "delete"sv,    "do"sv,
    "else"sv,      "enum"sv,      "export"sv,   "extends"sv, "false"sv,     "finally"sv,
    "for"sv,       "from"sv,      "function"sv, "if"sv,      "implements"sv, "import"sv,
    "in"sv,        "instanceof"sv, "interface"sv, "let"sv,   "new"sv,       "null"sv,
    "of"sv,        "private"sv,   "protected"sv, "public"sv, "readonly"sv,  "return"sv,
    "static"sv,    "super"sv,     "switch"sv,   "this"sv,    "throw"sv,     "true"sv,
    "try"sv,       "type"sv,      "typeof"sv,   "undefined"sv, "var"sv,     "void"sv,
    "while"sv,     "yield"sv,
};

// `match` and `case` are soft keywords in Python, but a lookup by word alone has no context, so
// they count as keywords even when used as names.
constexpr std::array kPythonKeywords = {
    "and"sv,    "as"sv,     "assert"sv, "async"sv,  "await"sv,    "break"sv,  "class"sv,
    "continue"sv, "def"sv,  "del"sv,    "elif"sv,   "else"sv,     "except"sv, "False"sv,
    "finally"sv, "for"sv,   "from"sv,   "global"sv, "if"sv,       "import"sv, "in"sv,
    "is"sv,     "lambda"sv, "None"sv,   "nonlocal"sv, "not"sv,    "or"sv,     "pass"sv,
    "raise"sv,  "return"sv, "True"sv,   "try"sv,    "while"sv,    "with"sv,   "yield"sv,
    "match"sv,  "case"sv,
};

// Shared by Json and Yaml.
constexpr std::array kDataKeywords = {"true"sv, "false"sv, "null"sv};

// Besides reserved words this holds the builtins `export` and `unset`.
constexpr std::array kBashKeywords = {
    "case"sv, "do"sv,  "done"sv, "elif"sv,     "else"sv,   "esac"sv,   "export"sv, "fi"sv,    "for"sv,
    "function"sv, "if"sv, "in"sv, "select"sv, "then"sv, "unset"sv, "until"sv, "while"sv,
};

// The entry is the bare `important`, so a lookup of `!important` finds nothing; the `!` is matched
// separately by is_operator_char.
constexpr std::array kCssKeywords = {"and"sv, "from"sv, "important"sv, "not"sv,
                                     "only"sv, "or"sv,   "to"sv};

// Kept apart from kDataKeywords because TOML has no null.
constexpr std::array kTomlKeywords = {"true"sv, "false"sv};

// Mixes Rust, TypeScript and Python names, so `dict` is also a type name in Rust text. `void` is
// in kScriptKeywords too, so for scripts both lookups succeed and the caller's order of asking
// decides.
constexpr std::array kTypeNames = {
    "bool"sv,    "u8"sv,      "u16"sv,     "u32"sv,     "u64"sv,     "usize"sv,   "i8"sv,
    "i16"sv,     "i32"sv,     "i64"sv,     "isize"sv,   "f32"sv,     "f64"sv,     "str"sv,
    "String"sv,  "Vec"sv,     "Box"sv,     "Option"sv,  "Result"sv,  "Arc"sv,     "Rc"sv,
    "HashMap"sv, "BTreeMap"sv, "HashSet"sv, "RefCell"sv, "Cell"sv,   "Mutex"sv,   "RwLock"sv,
    "Range"sv,   "number"sv,  "string"sv,  "boolean"sv, "void"sv,    "any"sv,     "unknown"sv,
    "never"sv,   "object"sv,  "int"sv,     "float"sv,   "list"sv,    "dict"sv,    "tuple"sv,
    "set"sv,
};

// A word added or dropped by accident stops the build, so a deliberate change must update its
// count too. Sizes alone do not reveal a misspelt or doubled word.
static_assert(kRustKeywords.size() == 40 && kScriptKeywords.size() == 50 &&
              kPythonKeywords.size() == 37 && kBashKeywords.size() == 17 &&
              kCssKeywords.size() == 7 && kTypeNames.size() == 43);

// The returned span points into arrays with static storage, so it stays valid for the whole run.
// Markdown and Plain leave the switch and get an empty span, which makes is_keyword false for
// every word.
std::span<const std::string_view> keywords_of(Language language) {
  switch (language) {
    case Language::Rust: return kRustKeywords;
    case Language::TypeScript:
    case Language::JavaScript: return kScriptKeywords;
    case Language::Python: return kPythonKeywords;
    case Language::Json:
    case Language::Yaml: return kDataKeywords;
    case Language::Bash: return kBashKeywords;
    case Language::Css: return kCssKeywords;
    case Language::Toml: return kTomlKeywords;
    case Language::Markdown:
    case Language::Plain: break;
  }
  return {};
}

// Linear search over whole words: `nul` does not match `null`, and an empty word matches nothing.
bool contains(std::span<const std::string_view> words, std::string_view word) {
  return std::ranges::find(words, word) != words.end();
}

}  // namespace

bool is_keyword(std::string_view word, Language language) {
  return contains(keywords_of(language), word);
}

bool is_type_name(std::string_view word) { return contains(kTypeNames, word); }

bool is_operator_char(char byte) {
  // The view's length excludes the terminating zero, so a zero byte is not an operator. The listed
  // characters are ASCII, so bytes of multi-byte UTF-8 characters never match either.
  return "!%&*+-./:<=>?@^~|"sv.find(byte) != std::string_view::npos;
}

}  // namespace vyr
