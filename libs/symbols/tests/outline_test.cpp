/*
 * Runs the outline end to end: text is parsed with the real grammar, its symbols are extracted and
 * sorted, and the list is compared with a literal one. The outline helpers do these steps for the
 * tests, and one overload takes the line starts so that a test can choose its own line rule. The
 * sort is also tested alone, on symbols built by hand.
 */
#include "symbols/outline.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "syntax/grammar.hpp"
#include "syntax/line_starts.hpp"

namespace vyr {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OutlineSymbol and outside the unnamed one. Kind and depth are cast to int because as uint8_t
// values the depth would print as a character and the enum not at all.
void PrintTo(const OutlineSymbol& s, std::ostream* out) {
  *out << "{\"" << s.name << "\", " << s.line << ", " << s.end_line << ", "
       << static_cast<int>(s.kind) << ", " << static_cast<int>(s.depth) << "}";
}

namespace {

using K = SymbolKind;

std::vector<OutlineSymbol> outline(Language language, const std::string& text,
                                   std::span<const uint64_t> starts) {
  // No previous tree is given, so each call is a full parse.
  const UniqueTree tree = parse_tree(language, text, nullptr);
  EXPECT_TRUE(tree);
  std::vector<OutlineSymbol> symbols;
  // The walk starts at the root with depth 0, so a depth of 1 in the expected lists means one
  // container above the symbol.
  extract_symbols(ts_tree_root_node(tree.get()), language, text, starts, 0, symbols);
  sort_symbols(symbols);
  return symbols;
}

std::vector<OutlineSymbol> outline(Language language, const std::string& text) {
  return outline(language, text, line_starts(text));
}

struct Case {
  const char* name;
  Language language;
  std::string text;
  std::vector<OutlineSymbol> expected;
};

TEST(Outline, SymbolsPerLanguage) {
  const std::vector<Case> cases = {
      {"rust: use, struct with fields, trait impl labelled by its type, methods",
       Language::Rust,
       "use std::{\n    io,\n};\n"
       "struct Point {\n    x: i32,\n    y: i32,\n}\n"
       "trait Show { fn show(&self); }\n"
       "impl Show for Point {\n    fn show(&self) {}\n}\n"
       "enum E { A }\n"
       "mod m {\n    fn inner() {}\n}\n",
       {{"use std::{", 1, 3, K::Import, 0},
        {"Point", 4, 7, K::Class, 0},
        {"x", 5, 5, K::Field, 1},
        {"y", 6, 6, K::Field, 1},
        {"impl Point", 9, 11, K::Impl, 0},
        {"show", 10, 10, K::Function, 1},
        {"E", 12, 12, K::Enum, 0},
        {"inner", 14, 14, K::Function, 1}}},
      {"javascript: const declarators only, class methods one level deeper",
       Language::JavaScript,
       "const a = 1, b = 2;\nlet c = 3;\nvar d = 4;\n"
       "class K {\n  m() {}\n}\nfunction f() {\n}\n",
       {{"a", 1, 1, K::Field, 0},
        {"b", 1, 1, K::Field, 0},
        {"K", 4, 6, K::Class, 0},
        {"m", 5, 5, K::Function, 1},
        {"f", 7, 8, K::Function, 0}}},
      {"typescript: interfaces, enums, no declarators",
       Language::TypeScript,
       "const x = 1;\ninterface I {\n  a: string;\n}\nenum Color { Red }\n"
       "class C {\n  run(): void {}\n}\n",
       {{"I", 2, 4, K::Class, 0},
        {"Color", 5, 5, K::Enum, 0},
        {"C", 6, 8, K::Class, 0},
        {"run", 7, 7, K::Function, 1}}},
      {"python: classes are containers",
       Language::Python,
       "class A:\n    def f(self):\n        pass\n\ndef g():\n    return 1\n",
       {{"A", 1, 3, K::Class, 0}, {"f", 2, 3, K::Function, 1}, {"g", 5, 6, K::Function, 0}}},
      {"json: only top-level keys, at depth 1, quotes dropped",
       Language::Json,
       "{\n  \"a\": {\"inner\": 1},\n  \"b\": [\n    {\"c\": 2}\n  ]\n}\n",
       {{"a", 2, 2, K::Field, 1}, {"b", 3, 5, K::Field, 1}}},
      {"yaml: top-level keys, quoted keys unquoted, nested keys left out",
       Language::Yaml,
       "\"name\": app\n'deps':\n  inner: 1\nplain: [1]\n",
       {{"name", 1, 1, K::Field, 1}, {"deps", 2, 3, K::Field, 1}, {"plain", 4, 4, K::Field, 1}}},
      {"bash functions",
       Language::Bash,
       "f() {\n  echo\n}\nfunction g { :; }\n",
       {{"f", 1, 3, K::Function, 0}, {"g", 4, 4, K::Function, 0}}},
      {"css rule sets labelled by their selectors on one line",
       Language::Css,
       "a, .b > c {\n  color: red;\n}\n#x { }\na,\n  b\t>\r\n  c  {}\n",
       {{"a, .b > c", 1, 3, K::Class, 0}, {"#x", 4, 4, K::Class, 0}, {"a, b > c", 5, 7, K::Class, 0}}},
      {"toml tables end on their last line, not at the next header",
       Language::Toml,
       "[server]\nport = 1\n\n[[bin]]\nname = \"x\"\n",
       {{"[server]", 1, 3, K::Class, 0}, {"[[bin]]", 4, 5, K::Class, 0}}},
      {"markdown headings without their markers",
       Language::Markdown,
       "# Title\n\ntext\n\n## Setup ##\nmore\n",
       {{"Title", 1, 1, K::Class, 0}, {"Setup", 5, 5, K::Class, 0}}},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, as all languages share the one assertion below.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outline(c.language, c.text), c.expected);
  }
}

// "first" and "second" tie on line and depth, so only a stable sort is sure to keep them in their
// given order. "top" has the greatest depth and still leads, because the line is compared first.
TEST(Outline, SortIsByLineThenDepthAndStable) {
  std::vector<OutlineSymbol> symbols = {
      {"inner", 2, 2, K::Function, 1},
      {"first", 2, 5, K::Class, 0},
      {"second", 2, 4, K::Enum, 0},
      {"top", 1, 9, K::Impl, 3},
  };
  sort_symbols(symbols);
  std::vector<std::string> names;
  for (const auto& s : symbols) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"top", "first", "second", "inner"}));
}

TEST(Outline, LinesFollowTheCallersLineStarts) {
  // U+2028 breaks the buffer's line but not the parser's row.
  const std::string text = "fn a() {}\xE2\x80\xA8" "fn b() {\n}\n";
  const std::vector<uint64_t> buffer_starts{0, 12, 21, 23};
  EXPECT_EQ(outline(Language::Rust, text, buffer_starts),
            (std::vector<OutlineSymbol>{{"a", 1, 1, K::Function, 0}, {"b", 2, 3, K::Function, 0}}));
}

TEST(Outline, DeeplyNestedTextIsWalkedWithoutRecursion) {
  // Deep enough that a walk using a stack frame per level would be likely to overflow the call
  // stack. The arrays hold no pairs, so "k" is the only symbol.
  constexpr size_t kDepth = 300'000;
  const std::string text =
      "{\"k\": " + std::string(kDepth, '[') + std::string(kDepth, ']') + "}\n";
  EXPECT_EQ(outline(Language::Json, text),
            (std::vector<OutlineSymbol>{{"k", 1, 1, K::Field, 1}}));
}

}  // namespace
}  // namespace vyr
