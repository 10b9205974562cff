// The per-line arithmetic of code rows: offsets, runs split by selections, diagnostics and
// cursors on a line, hit tests over laid-out rows, wrapping and minimap samples.

#include <gtest/gtest.h>

#include "editor_row/editor_row.hpp"
#include "editor_row/row_text.hpp"
#include "minimap/minimap.hpp"

namespace vyr {
namespace {

TEST(RowText, OffsetsCountCharsBytesAndUtf16Units) {
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a, é (2 bytes), 😀 (4 bytes, 2 units), z
  EXPECT_EQ(char_count(text), 4u);
  const size_t bytes[] = {0, 1, 3, 7, 8, 8};
  for (uint64_t n = 0; n < 6; ++n) EXPECT_EQ(char_to_byte_offset(text, n), bytes[n]) << n;
  // UTF-16 offset -> first char where the running length reaches it.
  const uint64_t chars[] = {0, 1, 2, 3, 3, 4, 4};
  for (uint64_t u = 0; u < 7; ++u) EXPECT_EQ(utf16_to_char_index(text, u), chars[u]) << u;
}

TEST(RowText, SelectionsSplitRunsAndGetTheBackground) {
  const ui::Hsla red{0, 1, 0.5f, 1}, sel{0.5f, 1, 0.5f, 1};
  const std::vector<ui::StyledRun> runs{{4, red, {}, {}, {}}, {6, std::nullopt, {}, {}, {}}};  // "let x = 10"
  const std::vector<ByteSpan> ranges{{2, 6}};
  auto split = code_row_runs(runs, ranges, sel);
  ASSERT_EQ(split.size(), 4u);
  const size_t lens[] = {2, 2, 2, 4};
  const bool selected[] = {false, true, true, false};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(split[i].len, lens[i]) << i;
    EXPECT_EQ(split[i].background.has_value(), selected[i]) << i;
  }
  EXPECT_EQ(split[1].color, red);
  EXPECT_FALSE(split[2].color.has_value());
}

TEST(RowText, SelectionRangesAreClippedToTheLineInBytes) {
  const std::string line = "h\xC3\xA9llo";  // chars 10..15 of the buffer
  const std::vector<CharRange> selections{{0, 12}, {14, 40}, {20, 30}, {11, 11}, {13, 12}};
  EXPECT_EQ(line_selection_byte_ranges(selections, 10, line),
            (std::vector<ByteSpan>{{0, 3}, {5, 6}, {3, 4}}));
}

TEST(RowText, DiagnosticsAndCursorsOnOneLine) {
  std::vector<Diagnostic> diagnostics(2);
  diagnostics[0].range = {3, 4, 5, 2};
  diagnostics[0].severity = DiagnosticSeverity::Warning;
  diagnostics[1].range = {4, 1, 4, 3};
  auto on_4 = line_diagnostic_ranges(diagnostics, 4);
  ASSERT_EQ(on_4.size(), 2u);
  EXPECT_EQ(on_4[0].start, 0u) << "a span from line 3 to 5 covers line 4 whole";
  EXPECT_GT(on_4[0].end, 1000u);
  EXPECT_EQ(on_4[0].severity, DiagnosticSeverity::Warning);
  EXPECT_EQ(on_4[1].start, 1u);
  EXPECT_EQ(on_4[1].end, 3u);
  ASSERT_EQ(line_diagnostic_ranges(diagnostics, 3).size(), 1u);
  EXPECT_EQ(line_diagnostic_ranges(diagnostics, 3)[0].start, 4u);
  EXPECT_EQ(line_diagnostic_ranges(diagnostics, 5)[0].end, 2u);
  EXPECT_TRUE(line_diagnostic_ranges(diagnostics, 6).empty());

  const std::vector<Position> cursors{{2, 1}, {3, 4}, {3, 99}, {3, 0}};
  EXPECT_EQ(line_cursor_columns(cursors, 3, 5), (std::vector<uint64_t>{4, 6, 1}));
}

// Two visual lines of a row at (100, 50): "abc" then "de", 10 px per char.
RowLayout two_line_row() {
  RowLayout layout;
  layout.origin = {100, 50};
  layout.lines = {{{{0, 0}, {1, 10}, {2, 20}, {3, 30}}}, {{{3, 0}, {4, 10}, {5, 20}}}};
  return layout;
}

TEST(EditorRowHitTest, MapsPointsToColumnsInBothModes) {
  const RowLayout layout = two_line_row();
  struct Case {
    float x, y;
    bool under;
    uint64_t column;
  };
  const Case cases[] = {
      {100, 55, true, 1},    {114, 55, true, 2},  {129, 55, true, 3},
      {130, 55, true, 4},    // at the last boundary: after the last char of the line
      {90, 55, true, 4},     // left of the text
      {104, 55, false, 1},   {106, 55, false, 2},  // a click just right of a char's middle
      {500, 55, false, 4},   {90, 55, false, 1},
      {111, 70, true, 5},    {100, 200, false, 4},  // second visual line; below the row clamps to it
      {100, 10, true, 1},                           // above the row: first line
  };
  for (const Case& c : cases) {
    EXPECT_EQ(column_at(layout, c.x, c.y, c.under), c.column) << c.x << "," << c.y << " under=" << c.under;
  }
}

TEST(EditorRowWrap, BreaksAfterTheLastSpaceThatFitsElseBetweenChars) {
  auto stops_of = [](std::string_view text) {
    std::vector<std::pair<size_t, float>> stops;
    for (size_t i = 0; i <= text.size(); ++i) stops.emplace_back(i, static_cast<float>(i) * 10);
    return stops;
  };
  struct Case {
    std::string text;
    float width;
    std::vector<uint64_t> starts;
  };
  const Case cases[] = {
      {"ab cd ef", 50, {0, 6}},        // "ab cd " fits up to 'd'; the break follows the space
      {"abcdefgh", 30, {0, 3, 6}},      // no space: break between chars
      {"ab", 100, {0}},
      {"", 10, {0}},
      {"a", 1, {0}},                    // one char never wraps to nothing
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_points(stops_of(c.text), c.text, c.width), c.starts) << c.text;
}

TEST(EditorRowWrap, TabsBreakLikeSpaces) {
  // "ab\tcd": the tab spans from 20 to 40.
  const std::vector<std::pair<size_t, float>> stops{{0, 0}, {1, 10}, {2, 20}, {3, 40}, {4, 50}, {5, 60}};
  EXPECT_EQ(wrap_points(stops, "ab\tcd", 45), (std::vector<uint64_t>{0, 3}));
}

// Pieces end after a space, around a tab, and past kPieceBytes before a char that starts a
// cluster, so an edit reshapes one piece and the others keep their cached shaping.
TEST(RowPieces, EndAfterSpacesAroundTabsAndBeforeLongRunsGrowTooLong) {
  const std::string long_word(100, 'a');
  const std::string marks = std::string(63, 'a') + "e\xcc\x81\xcc\x81z";  // e with two combining acute accents
  struct Case {
    std::string text;
    std::vector<size_t> ends;
  };
  const Case cases[] = {
      {"let x = 1;", {4, 6, 8, 10}},
      {"a\tb", {1, 2, 3}},
      {"\t\tx ", {1, 2, 4}},
      {"  ", {1, 2}},
      {long_word, {64, 100}},
      {marks, {68, 69}},  // the accents stay with their e
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<size_t> ends;
    for (size_t at = 0; at < c.text.size(); at = ends.back()) ends.push_back(piece_end(c.text, at));
    EXPECT_EQ(ends, c.ends) << c.text;
  }
}

TEST(MinimapSamples, CountIndentAndLength) {
  struct Case {
    std::string line;
    uint32_t indent, length;
  };
  const Case cases[] = {{"    abcde", 4, 5}, {"", 0, 0}, {"   ", 3, 0}, {"\t\xE3\x80\x80x y", 2, 3}, {"x  ", 0, 3}};
  for (const Case& c : cases) {
    MinimapSample s = sample_line(c.line);
    EXPECT_EQ(s.indent, c.indent) << c.line;
    EXPECT_EQ(s.length, c.length) << c.line;
  }
}

TEST(MinimapSamples, StepKeepsAboutThreeHundredThirtyLines) {
  auto numbered = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += (i % 2 ? "  odd\n" : "even\n");
    text.pop_back();
    return text;
  };
  struct Case {
    int lines;
    size_t samples;
  };
  for (auto [lines, samples] : {Case{1000, 250}, Case{330, 330}, Case{1, 1}}) {
    Buffer buffer = Buffer::from_text("t.txt", numbered(lines));
    EXPECT_EQ(sample_minimap(buffer).size(), samples) << lines;
  }
  Buffer thousand = Buffer::from_text("t.txt", numbered(1000));
  auto s = sample_minimap(thousand);
  EXPECT_EQ(s[1].indent, 0u) << "line 4 is even";
  EXPECT_EQ(s[1].length, 4u);
}

// Each edit in turn: the samples brought up to date from the previous ones match a full
// sampling, and only edits that keep the line count and follow the sampled version take the short way.
TEST(MinimapSamples, AnEditResamplesItsLinesLikeAFullSampling) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += std::string(static_cast<size_t>(i % 7), ' ') + "line\n";
  Buffer buffer = Buffer::from_text("t.txt", text);
  std::vector<MinimapSample> samples = sample_minimap(buffer);
  struct Case {
    const char* what;
    uint64_t line, column, end_line, end_column;  // 0-based line, column in chars
    const char* insert;
    bool partial;
  };
  const Case cases[] = {
      {"typing on a sampled line", 8, 0, 8, 0, "   x", true},
      {"typing on an unsampled line", 9, 2, 9, 2, "y", true},
      {"lines replaced by as many lines", 3, 0, 10, 0, "a\n b\n  c\n\n   d\n\t\te\nf\n", true},
      {"a carriage return before a line feed", 12, 9, 12, 9, "\r", true},
      {"a new line", 20, 1, 20, 1, "\n", false},
      {"a joined line", 20, 1, 21, 0, "", false},
  };
  for (const Case& c : cases) {
    uint64_t sampled = buffer.version();
    uint64_t start = buffer.line_start(c.line) + c.column;
    buffer.edit(start, buffer.line_start(c.end_line) + c.end_column, c.insert);
    EXPECT_EQ(update_minimap_samples(samples, sampled, buffer), c.partial) << c.what;
    if (!c.partial) samples = sample_minimap(buffer);
    std::vector<MinimapSample> full = sample_minimap(buffer);
    ASSERT_EQ(samples.size(), full.size()) << c.what;
    for (size_t i = 0; i < full.size(); ++i) {
      EXPECT_EQ(samples[i].indent, full[i].indent) << c.what << " sample " << i;
      EXPECT_EQ(samples[i].length, full[i].length) << c.what << " sample " << i;
    }
  }
  uint64_t sampled = buffer.version();
  ASSERT_TRUE(buffer.undo());
  EXPECT_FALSE(update_minimap_samples(samples, sampled, buffer)) << "an undo replaces the whole text";
  buffer.edit(0, 0, "z");
  EXPECT_FALSE(update_minimap_samples(samples, sampled, buffer)) << "two versions on";
}

}  // namespace
}  // namespace vyr
