// Languages by path, the line rule, and conversions between positions and offsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/buffer.hpp"

namespace vyr {
namespace {

// Only the text after the last dot of the file name counts, and case matters: "x.TS" and
// "a.tar.gz" are Plain. A dot in a folder name ("dir.rs/file"), a leading dot (".bashrc") or
// nothing after the dot ("a.") selects no language either.
TEST(Language, ChosenByExactExtension) {
  const std::vector<std::pair<std::string, Language>> cases = {
      {"src/main.rs", Language::Rust},     {"a.ts", Language::TypeScript},   {"a.tsx", Language::TypeScript},
      {"a.py", Language::Python},          {"a.jsonc", Language::Json},      {"a.cjs", Language::JavaScript},
      {"a.yml", Language::Yaml},           {"run.bash", Language::Bash},     {"a.css", Language::Css},
      {"deps.lock", Language::Toml},       {"README.markdown", Language::Markdown},
      {"x.TS", Language::Plain},           {"x.Md", Language::Plain},        {"Makefile", Language::Plain},
      {".bashrc", Language::Plain},        {"a.tar.gz", Language::Plain},    {"dir.rs/file", Language::Plain},
      {"a.", Language::Plain},
  };
  for (const auto& [path, language] : cases) EXPECT_EQ(language_for_path(path), language) << path;
  EXPECT_EQ(language_name(Language::TypeScript), "TypeScript");
  EXPECT_EQ(language_name(Language::Plain), "Plain");
}

struct LineCase {
  std::string text;
  std::vector<std::string> lines;  // line_text of every line
  // Chars in each line once its trailing LF or CR LF is removed; other breaks are counted.
  std::vector<uint64_t> lens;
  // Char offset of each line's first char, with the removed newline chars still counted: in
  // "ab\r\ncd" the second line starts at 4.
  std::vector<uint64_t> starts;
};

TEST(Lines, BreakRuleAndTrailingNewlineRemoval) {
  const std::vector<LineCase> cases = {
      {"", {""}, {0}, {0}},
      {"ab\r\ncd", {"ab", "cd"}, {2, 2}, {0, 4}},
      {"a\rb", {"a\r", "b"}, {2, 1}, {0, 2}},
      {"ab\n", {"ab", ""}, {2, 0}, {0, 3}},
      {"\n", {"", ""}, {0, 0}, {0, 1}},
      {"a\vb\fc\u0085d\u2028e\u2029f", {"a\v", "b\f", "c\u0085", "d\u2028", "e\u2029", "f"}, {2, 2, 2, 2, 2, 1},
       {0, 2, 4, 6, 8, 10}},
      {"\r\r\n\n", {"\r", "", "", ""}, {1, 0, 0, 0}, {0, 1, 3, 4}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.text);
    Buffer b = Buffer::from_text("t", c.text);
    // Fatal, because the loop below takes its indexes from the expected lines.
    ASSERT_EQ(b.line_count(), c.lines.size());
    for (uint64_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(b.line_text(i), c.lines[i]) << i;
      EXPECT_EQ(b.line_len(i), c.lens[i]) << i;
      EXPECT_EQ(b.line_start(i), c.starts[i]) << i;
    }
    // One past the last line is a valid question: it reads as an empty line starting at the end of
    // the text.
    uint64_t past = c.lines.size();
    EXPECT_EQ(b.line_len(past), 0u);
    EXPECT_EQ(b.line_text(past), "");
    EXPECT_EQ(b.line_start(past), b.char_count());
  }
}

TEST(Lines, LinesTextClampsItsRange) {
  Buffer b = Buffer::from_text("t", "a\r\nb\nc");
  using Lines = std::vector<std::pair<std::string, uint64_t>>;
  // Lines are numbered from 0, the end is exclusive, and each text comes with its line index. An
  // end past the last line is cut to it, and a start past the end gives nothing.
  EXPECT_EQ(b.lines_text(1, 9), (Lines{{"b", 1}, {"c", 2}}));
  EXPECT_EQ(b.lines_text(5, 2), Lines{});
  EXPECT_EQ(b.lines_text(0, 1), (Lines{{"a", 0}}));
}

TEST(Positions, OffsetOfClampsAndPositionOfOffsetInverts) {
  struct Case {
    std::string text;
    uint64_t line, column, offset;
  };
  const std::vector<Case> offset_cases = {
      {"", 1, 1, 0},        {"", 0, 0, 0},         {"ab\r\ncd", 1, 9, 2},  {"ab\r\ncd", 2, 2, 5},
      {"a\rb", 1, 3, 2},    {"ab\n", 2, 1, 3},     {"ab\ncd", 99, 99, 5},  {"ab\ncd", 0, 0, 0},
      {"é😀\nx", 1, 3, 2},
  };
  for (const Case& c : offset_cases) {
    EXPECT_EQ(Buffer::from_text("t", c.text).offset_of(c.line, c.column), c.offset)
        << c.text << " " << c.line << ":" << c.column;
  }
  const std::vector<Case> position_cases = {
      {"", 1, 1, 0},       {"a\rb", 2, 1, 2},    {"ab\n", 2, 1, 3},  {"ab\r\ncd", 1, 4, 3},
      {"ab\r\ncd", 2, 1, 4}, {"ab\r\ncd", 2, 3, 99},
  };
  for (const Case& c : position_cases) {
    Position p = position_of_offset(Rope(c.text), c.offset);
    EXPECT_EQ(p, (Position{c.line, c.column})) << c.text << " @" << c.offset;
  }
  // A position inside "\r\n" maps back before the CR.
  Buffer b = Buffer::from_text("t", "ab\r\ncd");
  Position inside = b.position_of_offset(3);
  EXPECT_EQ(b.offset_of_position(inside.line, inside.column), 2u);
}

TEST(Positions, OffsetForUtf16) {
  Buffer b = Buffer::from_text("t", "x\na😀b\n");
  EXPECT_EQ(b.offset_for_utf16(1, 3), std::optional<uint64_t>(2 + 2));
  EXPECT_EQ(b.offset_for_utf16(1, 2), std::optional<uint64_t>(2 + 1));  // inside the pair
  EXPECT_EQ(b.offset_for_utf16(1, 50), std::optional<uint64_t>(2 + 3));
  EXPECT_EQ(b.offset_for_utf16(2, 0), std::optional<uint64_t>(6));
  EXPECT_EQ(b.offset_for_utf16(3, 0), std::nullopt);
}

}  // namespace
}  // namespace vyr
