/*
 * Checks caret and hit-test arithmetic on a line built by hand, so no font is needed. The shared
 * fixture holds the two awkward cases, one glyph standing for two chars and one char of two bytes.
 */
#include <gtest/gtest.h>

#include "ui/text/text_system.hpp"

namespace vyr::ui {
namespace {

// "a->é": 'a' at 0, a two-char ligature "->" at 10 (20 wide), 'é' (2 bytes) at 30, width 40.
ShapedLine ligature_line() {
  ShapedLine line;
  line.text = "a->\xc3\xa9";
  line.width = 40;
  // The last field is the cluster's first byte; a cluster runs to the next glyph's index, so the
  // ligature covers bytes 1 and 2.
  line.glyphs = {{0, 1, 0, 0, 0}, {0, 2, 10, 0, 1}, {0, 3, 30, 0, 3}};
  return line;
}

TEST(ShapedLine, CaretsSplitLigaturesEvenlyAndSkipInsideMultibyteChars) {
  ShapedLine line = ligature_line();
  struct Case {
    size_t index;
    float x;
  };
  // Byte 2 is halfway through the ligature, at 10 + 20 / 2 = 20. Byte 4 lies inside the last char
  // and reports that char's start.
  for (auto [index, x] : {Case{0, 0}, Case{1, 10}, Case{2, 20}, Case{3, 30}, Case{4, 30}, Case{5, 40}, Case{9, 40}}) {
    EXPECT_FLOAT_EQ(line.x_for_index(index), x) << "index " << index;
  }
}

TEST(ShapedLine, ClosestIndexPicksNearestBoundary) {
  ShapedLine line = ligature_line();
  struct Case {
    float x;
    size_t index;
  };
  // The last char spans 30 to 40, so 35 divides byte 3 from byte 5; byte 4 is no boundary and is
  // not returned.
  for (auto [x, index] : {Case{-5, 0}, Case{4, 0}, Case{6, 1}, Case{14, 1}, Case{16, 2}, Case{34, 3}, Case{36, 5},
                          Case{100, 5}}) {
    EXPECT_EQ(line.closest_index_for_x(x), index) << "x " << x;
  }
}

TEST(ShapedLine, IndexForXNamesTheCharUnderThePoint) {
  ShapedLine line = ligature_line();
  struct Case {
    float x;
    std::optional<size_t> index;
  };
  // A char owns its left edge but not its right one, so x equal to the width is already past the
  // end.
  for (auto [x, index] : {Case{0, 0}, Case{9.9f, 0}, Case{10, 1}, Case{25, 2}, Case{39, 3}, Case{40, std::nullopt},
                          Case{55, std::nullopt}}) {
    EXPECT_EQ(line.index_for_x(x), index) << "x " << x;
  }
}

TEST(ShapedLine, CaretStopsListEveryCharBoundaryOnce) {
  using Stops = std::vector<std::pair<size_t, float>>;
  EXPECT_EQ(ligature_line().caret_stops(), (Stops{{0, 0}, {1, 10}, {2, 20}, {3, 30}, {5, 40}}));
  EXPECT_EQ(ShapedLine{}.caret_stops(), (Stops{{0, 0}}));
}

TEST(ShapedLine, EmptyLineHasOneCaretAtZero) {
  ShapedLine line;
  EXPECT_EQ(line.x_for_index(0), 0);
  EXPECT_EQ(line.closest_index_for_x(12), 0u);
  EXPECT_EQ(line.index_for_x(0), std::nullopt);
}

}  // namespace
}  // namespace vyr::ui
