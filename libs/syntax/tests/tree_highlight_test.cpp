/*
 * Checks colouring from a parsed tree: a text is parsed whole, a range of its lines is asked for,
 * and the rows are compared segment by segment. tree_rows wraps these steps; tests that need their
 * own line starts, a slice of the text or raw spans call the highlighter directly. One test covers
 * the row builder that works without a tree, and the last one feeds extreme nesting.
 */
#include "syntax/tree_highlight.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "syntax/grammar.hpp"
#include "syntax/line_starts.hpp"
#include "syntax/tests/segments.hpp"

namespace vyr {
namespace {

using C = HighlightClass;

// Gives the rows for the lines from `first` up to but not including `end`. The whole text is
// parsed even for a one-line window, so the tree knows what surrounds the line.
std::vector<StyledRow> tree_rows(Language language, const std::string& text, uint64_t first,
                                 uint64_t end) {
  const UniqueTree tree = parse_tree(language, text, nullptr);
  // ASSERT_TRUE would not compile here, since it returns void from a function that returns rows.
  EXPECT_TRUE(tree);
  const auto starts = line_starts(text);
  return highlight_lines_with_tree(text, starts, ts_tree_root_node(tree.get()), language, first,
                                   end);
}

// `line` is the 0-based line to colour; the other lines of `text` are there as context for the
// parser.
struct Case {
  const char* name;
  Language language;
  std::string text;
  uint64_t line;
  StyledRow expected;
};

TEST(TreeHighlight, OneLinePerLanguage) {
  // Some rows show where the tree and the byte scan part ways. In CSS `.a` is one Type segment
  // here, while the scan splits off the '.', and `1px` is a number and a unit, while the scan
  // takes it as one number. Blanks between leaves come out Plain and join a Plain neighbour, as in
  // ` x`.
  const std::vector<Case> cases = {
      {"rust macro call: name by its parent, '!' by its text",
       Language::Rust,
       "fn main() {\n    println!(\"hi {}\", x);\n}\n",
       1,
       {{"    ", C::Plain}, {"println!", C::Macro}, {"(", C::Punctuation},
        {"\"hi {}\"", C::String}, {",", C::Punctuation}, {" x", C::Plain},
        {");", C::Punctuation}}},
      {"rust types, keyword, number",
       Language::Rust,
       "fn f() { let v: Vec<u8> = 0; }\n",
       0,
       {{"fn", C::Keyword}, {" ", C::Plain}, {"f", C::Function}, {"()", C::Punctuation},
        {" ", C::Plain}, {"{", C::Punctuation}, {" ", C::Plain}, {"let", C::Keyword},
        {" v", C::Plain}, {":", C::Operator}, {" ", C::Plain}, {"Vec<u8>", C::Type},
        {" ", C::Plain}, {"=", C::Operator}, {" ", C::Plain}, {"0", C::Number},
        {";", C::Punctuation}, {" ", C::Plain}, {"}", C::Punctuation}}},
      {"javascript: callee is a function, a declared variable is not",
       Language::JavaScript,
       "const f = g(a, \"s\");\n",
       0,
       {{"const", C::Keyword}, {" f ", C::Plain}, {"=", C::Operator}, {" ", C::Plain},
        {"g", C::Function}, {"(", C::Punctuation}, {"a", C::Plain}, {",", C::Punctuation},
        {" ", C::Plain}, {"\"s\"", C::String}, {");", C::Punctuation}}},
      {"typescript class header",
       Language::TypeScript,
       "class A extends B {}\n",
       0,
       {{"class", C::Keyword}, {" ", C::Plain}, {"A", C::Type}, {" ", C::Plain},
        {"extends", C::Keyword}, {" ", C::Plain}, {"B", C::Type}, {" ", C::Plain},
        {"{}", C::Punctuation}}},
      {"python none kind, hex integer",
       Language::Python,
       "def f(a=None): return 0x1f\n",
       0,
       {{"def", C::Keyword}, {" ", C::Plain}, {"f", C::Function}, {"(", C::Punctuation},
        {"a", C::Plain}, {"=", C::Operator}, {"None", C::Keyword}, {")", C::Punctuation},
        {":", C::Operator}, {" ", C::Plain}, {"return", C::Keyword}, {" ", C::Plain},
        {"0x1f", C::Number}}},
      {"json literals",
       Language::Json,
       "{\"a\": [1, true, null]}\n",
       0,
       {{"{", C::Punctuation}, {"\"a\"", C::String}, {":", C::Operator}, {" ", C::Plain},
        {"[", C::Punctuation}, {"1", C::Number}, {",", C::Punctuation}, {" ", C::Plain},
        {"true", C::Keyword}, {",", C::Punctuation}, {" ", C::Plain}, {"null", C::Keyword},
        {"]}", C::Punctuation}}},
      {"yaml: boolean_scalar is a number kind, tested before keywords",
       Language::Yaml,
       "a: true\n",
       0,
       {{"a", C::String}, {":", C::Operator}, {" ", C::Plain}, {"true", C::Number}}},
      {"css selectors, properties, function, units",
       Language::Css,
       ".a > #b { color: red; margin: calc(1px); }\n",
       0,
       {{".a", C::Type}, {" ", C::Plain}, {">", C::Operator}, {" ", C::Plain}, {"#b", C::Type},
        {" ", C::Plain}, {"{", C::Punctuation}, {" ", C::Plain}, {"color", C::Attribute},
        {":", C::Operator}, {" ", C::Plain}, {"red", C::Attribute}, {";", C::Punctuation},
        {" ", C::Plain}, {"margin", C::Attribute}, {":", C::Operator}, {" ", C::Plain},
        {"calc", C::Function}, {"(", C::Punctuation}, {"1", C::Number}, {"px", C::Type},
        {");", C::Punctuation}, {" ", C::Plain}, {"}", C::Punctuation}}},
      {"bash: the lone-quote pass colours the expansion inside the quotes",
       Language::Bash,
       "echo \"$a\" x\n",
       0,
       {{"echo", C::Function}, {" ", C::Plain}, {"\"$a\"", C::String}, {" x", C::Plain}}},
      {"toml header line bypasses the tree",
       Language::Toml,
       "[server]\nport = 8080 # c\n",
       0,
       {{"[server]", C::Type}}},
      {"toml pair and comment",
       Language::Toml,
       "[server]\nport = 8080 # c\n",
       1,
       {{"port ", C::Plain}, {"=", C::Operator}, {" ", C::Plain}, {"8080", C::Number},
        {" ", C::Plain}, {"# c", C::Comment}}},
      {"markdown heading line bypasses the tree",
       Language::Markdown,
       "## Setup `x`\n\ntext\n",
       0,
       {{"## Setup `x`", C::Keyword}}},
      {"a line no leaf overlaps is highlighted lexically",
       Language::Rust,
       "fn a() {}\n    \nfn b() {}\n",
       1,
       {{"    ", C::Plain}}},
      {"carriage return before the line feed is left out",
       Language::Rust,
       "let x;\r\n",
       0,
       {{"let", C::Keyword}, {" x", C::Plain}, {";", C::Punctuation}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rows = tree_rows(c.language, c.text, c.line, c.line + 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], c.expected);
  }
}

TEST(TreeHighlight, BlockCommentCrossingTheWindowEdgeIsCutIntoEachLine) {
  const std::string text = "fn f() {\n    /* a\n  b */ let v = 1;\n}\n";
  // Window starting inside the comment.
  EXPECT_EQ(tree_rows(Language::Rust, text, 2, 3)[0],
            (StyledRow{{"  b */", C::Comment}, {" ", C::Plain}, {"let", C::Keyword},
                       {" v ", C::Plain}, {"=", C::Operator}, {" ", C::Plain}, {"1", C::Number},
                       {";", C::Punctuation}}));
  // Window ending inside it.
  EXPECT_EQ(tree_rows(Language::Rust, text, 1, 2)[0],
            (StyledRow{{"    ", C::Plain}, {"/* a", C::Comment}}));
}

// The text has two lines, yet four rows come back: the count follows the window, not the text.
TEST(TreeHighlight, LinesPastTheEndGiveEmptyRows) {
  const auto rows = tree_rows(Language::Json, "[1]\n", 0, 4);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (StyledRow{{"[", C::Punctuation}, {"1", C::Number}, {"]", C::Punctuation}}));
  EXPECT_TRUE(rows[1].empty());  // the empty last line after the final "\n"
  EXPECT_TRUE(rows[2].empty());
  EXPECT_TRUE(rows[3].empty());
}

TEST(TreeHighlight, SpansAreClippedToTheWindowAndClassifiedByTheClippedText) {
  // `value` covers bytes 4 to 9, so a window from 6 keeps `lue`, 6 to 9. The ';' at byte 13 is cut
  // off, as the window's end is exclusive. The blanks at 9 and 11 give no span; rows, unlike
  // spans, show such gaps as Plain.
  const std::string text = "let value = 1;";
  const UniqueTree tree = parse_tree(Language::Rust, text, nullptr);
  std::vector<HighlightSpan> spans;
  highlight_node(ts_tree_root_node(tree.get()), {}, Language::Rust, text, 6, 13, spans);
  EXPECT_EQ(spans, (std::vector<HighlightSpan>{
                       {6, 9, C::Plain}, {10, 11, C::Operator}, {12, 13, C::Number}}));
  spans.clear();
  // "le" of the keyword "let" is no keyword.
  highlight_node(ts_tree_root_node(tree.get()), {}, Language::Rust, text, 0, 2, spans);
  EXPECT_EQ(spans, (std::vector<HighlightSpan>{{0, 2, C::Plain}}));
}

TEST(TreeHighlight, RowsFollowTheCallersLineStarts) {
  // A lone CR is a line break to the buffer but not to the parser.
  const std::string text = "let a;\rfn b() {}\n";
  const UniqueTree tree = parse_tree(Language::Rust, text, nullptr);
  // The CR is byte 6, so `fn` starts a line at 7, and 17 is the empty line after the final line
  // feed. The rows must be cut by these offsets and not by the tree's row numbers.
  const std::vector<uint64_t> buffer_starts{0, 7, 17};
  const auto rows = highlight_lines_with_tree(text, buffer_starts, ts_tree_root_node(tree.get()),
                                              Language::Rust, 0, 2);
  ASSERT_EQ(rows.size(), 2u);
  // The CR stays in the row, because it stands neither before a line feed nor at the end of the
  // text.
  EXPECT_EQ(rows[0], (StyledRow{{"let", C::Keyword}, {" a", C::Plain}, {";", C::Punctuation},
                                {"\r", C::Plain}}));
  EXPECT_EQ(rows[1], (StyledRow{{"fn", C::Keyword}, {" ", C::Plain}, {"b", C::Function},
                                {"()", C::Punctuation}, {" ", C::Plain}, {"{}", C::Punctuation}}));
}

// Handing over only the window's lines must colour exactly as handing over the whole text,
// also where a block comment and a string cross the slice's edges.
TEST(TreeHighlight, SliceOfTheTextGivesTheSameRowsAsTheWholeText) {
  const std::string text =
      "fn a() {\n  /* one\n two */ let s = \"x\";\n}\nstruct B { c: u8 }\nlet t = \"p\nq\";\n";
  const UniqueTree tree = parse_tree(Language::Rust, text, nullptr);
  // A TSNode points into its tree, so `tree` has to stay alive as long as `root` is used.
  const TSNode root = ts_tree_root_node(tree.get());
  const auto starts = line_starts(text);
  // The text has eight lines, counting the empty last one, so the two loops try 36 windows.
  for (uint64_t first = 0; first < starts.size(); ++first) {
    for (uint64_t end = first + 1; end <= starts.size(); ++end) {
      const uint64_t from = starts[first];
      // The slice runs to the start of the line after the window, or to the text's end when there
      // is none.
      const uint64_t to = end < starts.size() ? starts[end] : text.size();
      std::vector<uint64_t> local;
      // Starts are rebased to the slice. The one after the window is kept to bound its last line:
      // for first = 1 and end = 2 the slice is bytes 9 to 18 and `local` is {0, 9}.
      for (uint64_t i = first; i < std::min<uint64_t>(end + 1, starts.size()); ++i) {
        local.push_back(starts[i] - from);
      }
      // The tree still has whole-text offsets, so the slice's own offset goes along, and lines are
      // counted from 0 within the slice.
      const auto rows = highlight_lines_with_tree(std::string_view(text).substr(from, to - from),
                                                  from, local, root, Language::Rust, 0,
                                                  end - first);
      EXPECT_EQ(rows, highlight_lines_with_tree(text, starts, root, Language::Rust, first, end))
          << first << ".." << end;
    }
  }
}

TEST(LexicalRows, EveryLineHighlightedOnItsOwn) {
  const std::string text = "# x\nlet y\n";
  const auto rows = highlight_lines_lexically(text, line_starts(text), Language::Python, 0, 4);
  EXPECT_EQ(rows, (std::vector<StyledRow>{{{"# x", C::Comment}},
                                          {{"let y", C::Plain}},
                                          {},
                                          {}}));
}

// Hundreds of thousands of nested brackets must not exhaust the stack.
TEST(TreeHighlight, DeeplyNestedTextIsWalkedWithoutRecursion) {
  constexpr size_t kDepth = 300'000;
  const std::string text = std::string(kDepth, '[') + std::string(kDepth, ']') + "\n";
  const UniqueTree tree = parse_tree(Language::Json, text, nullptr);
  ASSERT_TRUE(tree);
  // Byte kDepth is the first ']', which lies inside the innermost pair, so following it goes down
  // through the nested arrays. Had the parser returned a flat tree, the row check at the end would
  // prove nothing about depth.
  TreeCursor down(ts_tree_root_node(tree.get()));
  size_t depth = 0;
  while (down.goto_first_child_for_byte(kDepth)) {
    ++depth;
  }
  ASSERT_GT(depth, kDepth / 2);  // the fixture really is deep
  const auto starts = line_starts(text);
  const auto rows = highlight_lines_with_tree(text, starts, ts_tree_root_node(tree.get()),
                                              Language::Json, 0, 1);
  ASSERT_EQ(rows.size(), 1u);
  // All 600,000 brackets are Punctuation and merge into one segment; the line feed is left out.
  EXPECT_EQ(rows[0], (StyledRow{{text.substr(0, 2 * kDepth), C::Punctuation}}));
}

}  // namespace
}  // namespace vyr
