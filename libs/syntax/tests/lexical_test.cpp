/*
 * Pins down the line scanner in two ways: a table of lines with the exact segments they must give,
 * and a set of awkward lines run through every language to check rules that hold whatever the
 * colours are. Smaller tests cover what the scan is built on: merging of segments, the word and
 * operator sets, and the predicates that recognise Markdown headings and TOML table headers.
 */
#include "syntax/lexical.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/tests/segments.hpp"

namespace vyr {
namespace {

using C = HighlightClass;

// `expected` holds the segments after merging, so `foo ` in a row means that a Plain word and the
// blank behind it became one.
struct Case {
  Language language;
  std::string line;
  StyledRow expected;
};

// The table is built at the first call and then shared, so nothing depends on the order in which
// globals are initialised.
const std::vector<Case>& cases() {
  // Some rows follow from the order of the rules. In `1.5e-3` the '-' is no number byte, so the
  // number stops, an operator follows and `3` starts a new number. In `a!=b` the word takes the
  // '!' before the operator rule can see it. In `foo (x)` the byte after the word is a blank and
  // not '(', so `foo` is Plain. Four spaces before '#' make no heading, and the line is scanned
  // instead.
  static const std::vector<Case> table = {
      {Language::Plain, "", {}},
      {Language::Rust, "    ", {{"    ", C::Plain}}},
      // Attribute through its first ']', then a declaration.
      {Language::Rust,
       "#[derive(Debug, Clone)] struct Point;",
       {{"#[derive(Debug, Clone)]", C::Attribute},
        {" ", C::Plain},
        {"struct", C::Keyword},
        {" ", C::Plain},
        {"Point", C::Type},
        {";", C::Punctuation}}},
      {Language::Rust, "#[doc = a[0]]", {{"#[doc = a[0]", C::Attribute}, {"]", C::Punctuation}}},
      {Language::Rust, "#[cfg(test", {{"#[cfg(test", C::Attribute}}},
      {Language::Rust,
       "println!(\"hi\");",
       {{"println!", C::Macro}, {"(", C::Punctuation}, {"\"hi\"", C::String}, {");", C::Punctuation}}},
      {Language::Rust, "a!=b", {{"a!", C::Macro}, {"=", C::Operator}, {"b", C::Plain}}},
      {Language::Rust,
       "foo (x)",
       {{"foo ", C::Plain}, {"(", C::Punctuation}, {"x", C::Plain}, {")", C::Punctuation}}},
      {Language::Rust, "foo(", {{"foo", C::Function}, {"(", C::Punctuation}}},
      // Comment markers per language group.
      {Language::Python,
       "x = 1 # note",
       {{"x ", C::Plain}, {"=", C::Operator}, {" ", C::Plain}, {"1", C::Number}, {" ", C::Plain},
        {"# note", C::Comment}}},
      {Language::Yaml, "# all", {{"# all", C::Comment}}},
      {Language::Rust, "x # y", {{"x # y", C::Plain}}},
      {Language::Json, "1 // c", {{"1", C::Number}, {" ", C::Plain}, {"// c", C::Comment}}},
      {Language::Markdown, "a // b # c", {{"a ", C::Plain}, {"//", C::Operator}, {" b # c", C::Plain}}},
      // A comment starts only where a token starts.
      {Language::Rust, "x =// y", {{"x ", C::Plain}, {"=//", C::Operator}, {" y", C::Plain}}},
      // Strings: unterminated, escaped quote, lifetime.
      {Language::Rust,
       "let s = \"abc",
       {{"let", C::Keyword}, {" s ", C::Plain}, {"=", C::Operator}, {" ", C::Plain},
        {"\"abc", C::String}}},
      {Language::TypeScript,
       "'it\\'s' + x",
       {{"'it\\'s'", C::String}, {" ", C::Plain}, {"+", C::Operator}, {" x", C::Plain}}},
      {Language::Rust, "\"a\\", {{"\"a\\", C::String}}},
      {Language::Rust, "&'a T", {{"&", C::Operator}, {"'a T", C::String}}},
      {Language::Markdown, "say `x`", {{"say ", C::Plain}, {"`x`", C::String}}},
      // Numbers run over letters, digits, '_' and '.'.
      {Language::Rust,
       "0x1F 1.5e-3 10u32",
       {{"0x1F", C::Number}, {" ", C::Plain}, {"1.5e", C::Number}, {"-", C::Operator},
        {"3", C::Number}, {" ", C::Plain}, {"10u32", C::Number}}},
      // Headings and table headers are whole segments.
      {Language::Markdown, "   # Title", {{"   # Title", C::Keyword}}},
      {Language::Markdown, "    # Title", {{"    # ", C::Plain}, {"Title", C::Type}}},
      {Language::Markdown, "\t# x", {{"\t# x", C::Plain}}},
      {Language::Toml, "  [server]  ", {{"  [server]  ", C::Type}}},
      {Language::Toml, "[[bin]]", {{"[[bin]]", C::Type}}},
      {Language::Toml, "[]", {{"[]", C::Type}}},
      {Language::Toml,
       "ports = [1, 2]",
       {{"ports ", C::Plain}, {"=", C::Operator}, {" ", C::Plain}, {"[", C::Punctuation},
        {"1", C::Number}, {",", C::Punctuation}, {" ", C::Plain}, {"2", C::Number},
        {"]", C::Punctuation}}},
      // Css: names after '.' or '#' are types even when keywords; other words too.
      {Language::Css,
       ".only and b",
       {{".", C::Operator}, {"only", C::Type}, {" ", C::Plain}, {"and", C::Keyword},
        {" ", C::Plain}, {"b", C::Type}}},
      {Language::Css, "#main", {{"#", C::Plain}, {"main", C::Type}}},
      // Decorators: TypeScript and Python only.
      {Language::JavaScript, "@dec x", {{"@", C::Operator}, {"dec x", C::Plain}}},
      {Language::TypeScript,
       "@Component.x(y)",
       {{"@Component.x", C::Attribute}, {"(", C::Punctuation}, {"y", C::Plain},
        {")", C::Punctuation}}},
      {Language::Python,
       "@app.route(\"/\")",
       {{"@app.route", C::Attribute}, {"(", C::Punctuation}, {"\"/\"", C::String},
        {")", C::Punctuation}}},
      {Language::Python, "@ x", {{"@", C::Operator}, {" x", C::Plain}}},
      {Language::Python,
       "None True Foo bar(",
       {{"None", C::Keyword}, {" ", C::Plain}, {"True", C::Keyword}, {" ", C::Plain},
        {"Foo", C::Type}, {" ", C::Plain}, {"bar", C::Function}, {"(", C::Punctuation}}},
      // Plain text: no keywords or comments, but the word rules apply.
      {Language::Plain,
       "if set Foo go(\"x\")",
       {{"if ", C::Plain}, {"set", C::Type}, {" ", C::Plain}, {"Foo", C::Type}, {" ", C::Plain},
        {"go", C::Function}, {"(", C::Punctuation}, {"\"x\"", C::String}, {")", C::Punctuation}}},
      {Language::Bash,
       "echo $HOME # c",
       {{"echo $", C::Plain}, {"HOME", C::Type}, {" ", C::Plain}, {"# c", C::Comment}}},
      {Language::Plain, "h\xC3\xA9llo \xE2\x86\x92 x", {{"h\xC3\xA9llo \xE2\x86\x92 x", C::Plain}}},
  };
  return table;
}

TEST(HighlightLine, CasesFromTable) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.line);
    // Rows are compared whole, so a wrong split fails as well as a wrong class.
    EXPECT_EQ(highlight_line(c.line, c.language), c.expected);
  }
}

TEST(HighlightLine, SegmentsJoinBackNonEmptyAndDistinctFromNeighbours) {
  // The lines mix unterminated strings, escaped quotes, a four-byte UTF-8 character, control bytes
  // and backslashes. Which rules apply to the same bytes changes with the language, hence the
  // inner loop.
  const std::vector<std::string> lines = {
      "fn main() { let v: Vec<u8> = vec![1, 2]; } // done",
      "  @decorator.x def f(a, *b): return 'unterminated \\' still",
      "a { color: #fff; margin: 0 auto !important; }",
      "\xF0\x9F\x98\x80 $x = `cmd` \"q\\\"\" ## ~~ \x01\x7F",
      "#[attr] x!= y !! 'a 0b1010_1010 1e10",
      "[[not.a.header]] = 3",
      "\\\\server\\share 100% done?",
  };
  for (const std::string& line : lines) {
    // `<=` takes in Plain, the last Language, as well.
    for (int l = 0; l <= static_cast<int>(Language::Plain); ++l) {
      const auto language = static_cast<Language>(l);
      SCOPED_TRACE(line + " / " + std::to_string(l));
      const StyledRow row = highlight_line(line, language);
      std::string joined;
      for (size_t i = 0; i < row.size(); ++i) {
        EXPECT_FALSE(row[i].text.empty());
        if (i > 0) {
          EXPECT_NE(row[i].class_, row[i - 1].class_);
        }
        joined += row[i].text;
      }
      // Equality here means that no byte was lost, repeated or moved, also where a run ended at
      // the line's end.
      EXPECT_EQ(joined, line);
    }
  }
}

TEST(Segments, PushMergesAndAppendDoesNot) {
  StyledRow row;
  push_segment(row, "a", C::Plain);
  // The empty push must leave no Keyword segment behind, or `b` would have nothing Plain to merge
  // with and the row would hold more than one segment.
  push_segment(row, "", C::Keyword);
  push_segment(row, "b", C::Plain);
  EXPECT_EQ(row, (StyledRow{{"ab", C::Plain}}));
  append_highlighted_line(row, "c", Language::Plain);
  EXPECT_EQ(row, (StyledRow{{"ab", C::Plain}, {"c", C::Plain}}));
}

// The keyword sets differ by language, and type names are case-sensitive. A word missing from both
// can still be coloured by word_class, as `Fn` is Type through its capital letter.
TEST(WordSets, MembershipPerLanguage) {
  EXPECT_TRUE(is_keyword("Self", Language::Rust));
  EXPECT_FALSE(is_keyword("self", Language::Python));
  EXPECT_TRUE(is_keyword("undefined", Language::JavaScript));
  EXPECT_TRUE(is_keyword("readonly", Language::TypeScript));
  EXPECT_TRUE(is_keyword("null", Language::Yaml));
  EXPECT_FALSE(is_keyword("null", Language::Toml));
  EXPECT_TRUE(is_keyword("esac", Language::Bash));
  EXPECT_FALSE(is_keyword("true", Language::Markdown));
  EXPECT_FALSE(is_keyword("true", Language::Plain));
  EXPECT_FALSE(is_keyword("Fn", Language::Rust));
  EXPECT_TRUE(is_type_name("RwLock"));
  EXPECT_FALSE(is_type_name("rwlock"));
  EXPECT_TRUE(is_operator_char('~'));
  // A '#' outside a comment or attribute falls to the Plain rule, as in `x # y` in Rust.
  EXPECT_FALSE(is_operator_char('#'));
  // A search that counted a C string's terminator as a member would say true here.
  EXPECT_FALSE(is_operator_char('\0'));
}

TEST(LinePredicates, HeadingsAndTableHeaders) {
  EXPECT_TRUE(is_markdown_heading("#"));
  EXPECT_TRUE(is_markdown_heading("   ## x"));
  // Here '#' is at index 4, one past the limit.
  EXPECT_FALSE(is_markdown_heading("    # x"));
  EXPECT_FALSE(is_markdown_heading("\t# x"));
  // There is nothing but spaces, so the search for another byte finds none.
  EXPECT_FALSE(is_markdown_heading("   "));
  EXPECT_TRUE(is_toml_table_header(" [a.b] \t"));
  // One byte cannot be both brackets.
  EXPECT_FALSE(is_toml_table_header("["));
  EXPECT_FALSE(is_toml_table_header("a = [1]"));
  // The trimmed line ends in `c`, not ']', so highlight_line would scan this one run by run.
  EXPECT_FALSE(is_toml_table_header("[a] # c"));
}

}  // namespace
}  // namespace vyr
