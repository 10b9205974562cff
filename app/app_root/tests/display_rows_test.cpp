/*
 * Checks the arithmetic that turns lines into displayed rows and back while folds hide some of
 * them, then the scroll and minimap arithmetic. The functions take plain numbers and lists of
 * hidden ranges, so no window or buffer is built and the tests share no state. Lines and rows
 * count from 0, and a hidden range includes both its ends. Input outside the text is clamped to a
 * valid line or offset.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app_root/display_rows.hpp"

namespace vyr {
namespace {

TEST(DisplayRows, MapLinesAcrossOneHiddenRange) {
  const std::vector<HiddenRange> ranges{{3, 5}};
  // Lines 3-5 fold into line 2's row; everything after moves up by three.
  const uint64_t expected_rows[] = {0, 1, 2, 2, 2, 2, 3, 4, 5, 6};
  for (uint64_t line = 0; line < 10; ++line) {
    EXPECT_EQ(display_row_of_line(ranges, line), expected_rows[line]) << "line " << line;
  }
  const uint64_t expected_lines[] = {0, 1, 2, 6, 7, 8, 9};
  for (uint64_t row = 0; row < 7; ++row) {
    EXPECT_EQ(line_of_display_row(ranges, row, 10), expected_lines[row]) << "row " << row;
  }
  EXPECT_EQ(display_rows_before(ranges, 10), 7u);
  EXPECT_EQ(hidden_lines_before(ranges, 4), 1u);
}

TEST(DisplayRows, RowsOutsideTheTextAndSeveralRanges) {
  const std::vector<HiddenRange> ranges{{1, 2}, {5, 5}, {8, 9}};  // 10 lines, 5 shown
  EXPECT_EQ(display_rows_before(ranges, 10), 5u);
  const uint64_t shown[] = {0, 3, 4, 6, 7};
  for (uint64_t row = 0; row < 5; ++row) EXPECT_EQ(line_of_display_row(ranges, row, 10), shown[row]);
  EXPECT_EQ(line_of_display_row(ranges, 99, 10), 7u) << "a row past the end gives the last shown line";
  EXPECT_EQ(display_row_of_line(ranges, 9), 4u) << "a fold running to the end belongs to line 7";
  EXPECT_EQ(line_of_display_row(ranges, 3, 0), 0u);
  EXPECT_EQ(line_of_display_row({}, 3, 0), 0u);
  EXPECT_EQ(line_of_display_row({}, 42, 10), 9u);
  // A fold on the first line hides from line 1: line 0 stays row 0.
  const std::vector<HiddenRange> from_top{{1, 4}};
  EXPECT_EQ(display_row_of_line(from_top, 2), 0u);
  EXPECT_EQ(line_of_display_row(from_top, 1, 6), 5u);
}

TEST(ScrollLimits, FollowTheSoftWrapSetting) {
  struct Case {
    uint64_t rows, visible;
    bool wrap;
    float max_offset;
    uint64_t last_first;
  };
  // Without wrap the last page stays full, 100 - 30 = 70; with wrap the last row itself, 99, may
  // come first.
  const Case cases[] = {
      {100, 30, false, 54 + 70 * 18, 70},
      {100, 30, true, 54 + 99 * 18, 99},
      {30, 30, false, 0, 0},
      {30, 30, true, 0, 0},
      {5, 1, false, 2 + 4 * 18, 4},  // one visible row: a 2 px margin
      {5, 0, false, 2 + 4 * 18, 4},  // no rows measured counts as one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(max_scroll_offset(c.rows, c.visible, c.wrap), c.max_offset) << c.rows << "/" << c.visible;
    EXPECT_EQ(last_first_row(c.rows, c.visible, c.wrap), c.last_first) << c.rows << "/" << c.visible;
  }
}

TEST(ScrollLimits, CenteringKeepsTheLastPageFull) {
  EXPECT_EQ(centered_offset(4, 10, 30), 0.0f);            // line 5 of 10 lines
  EXPECT_EQ(centered_offset(50, 100, 30), 35 * 18.0f);    // row 50 sits 15 rows down
  // Centring alone would put row 99 - 15 = 84 first, past the limit of 100 - 30 = 70.
  EXPECT_EQ(centered_offset(99, 100, 30), 70 * 18.0f);    // no further than the last page
  EXPECT_EQ(centered_offset(3, 100, 30), 0.0f);
}

TEST(Minimap, PointsMapToLines) {
  // The line count is divided by 330 and rounded up, but never gives less than 1, even for no
  // lines.
  EXPECT_EQ(minimap_lines_per_row(100), 1u);
  EXPECT_EQ(minimap_lines_per_row(330), 1u);
  EXPECT_EQ(minimap_lines_per_row(331), 2u);
  EXPECT_EQ(minimap_lines_per_row(1000), 4u);
  EXPECT_EQ(minimap_lines_per_row(0), 1u);
  EXPECT_EQ(minimap_line_at(100, 1, 66, 60), 0u) << "6 px below the top is line 0";
  EXPECT_EQ(minimap_line_at(100, 1, 10, 60), 0u) << "above the minimap";
  EXPECT_EQ(minimap_line_at(100, 1, 66 + 2.4f * 10 + 0.5f, 60), 10u);
  EXPECT_EQ(minimap_line_at(1000, 4, 66 + 0.6f * 41 + 0.3f, 60), 41u);
  EXPECT_EQ(minimap_line_at(100, 1, 1e9f, 60), 99u) << "far below: the last line";
}

}  // namespace
}  // namespace vyr
