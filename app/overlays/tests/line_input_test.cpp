/*
 * Steps a one-line text input's cursor through a table of cases, comparing head and anchor, then
 * checks the mapping from char index to byte offset. Positions count chars, which the mixed-width
 * text "é€x" tells apart from bytes.
 */
#include "overlays/line_input.hpp"

#include <gtest/gtest.h>

#include "base/utf8.hpp"

namespace vyr {
namespace {

TEST(LineInput, CursorMovesCollapseSelectionsAndStayInsideTheText) {
  struct Case {
    const char* what;
    // Values run anchor, text, head: {3, "abc", 1} selects chars 1 to 3 with the cursor at the
    // left edge.
    LineInput before;
    bool rightward;
    bool extend;
    LineInput after;
  };
  const Case cases[] = {
      {"left stops at 0", {std::nullopt, "ab", 0}, false, false, {std::nullopt, "ab", 0}},
      {"right stops at the end", {std::nullopt, "ab", 2}, true, false, {std::nullopt, "ab", 2}},
      {"shift-left anchors at the old head", {std::nullopt, "abc", 2}, false, true, {2, "abc", 1}},
      {"shift keeps an anchor", {3, "abc", 2}, false, true, {3, "abc", 1}},
      {"left collapses to the left edge", {3, "abc", 1}, false, false, {std::nullopt, "abc", 1}},
      {"right collapses to the right edge", {3, "abc", 1}, true, false, {std::nullopt, "abc", 3}},
      {"an empty selection just moves", {1, "abc", 1}, true, false, {std::nullopt, "abc", 2}},
      {"counts chars, not bytes", {std::nullopt, "é€x", 1}, true, false, {std::nullopt, "é€x", 2}},
  };
  for (const auto& c : cases) {
    LineInput input = c.before;
    input.move_cursor(c.rightward, c.extend);
    EXPECT_EQ(input.head, c.after.head) << c.what;
    EXPECT_EQ(input.anchor, c.after.anchor) << c.what;
  }
  LineInput far{std::nullopt, "é€x", 0};
  // 99 clamps to the 3 chars; extending without an anchor plants one at the old head, 0.
  far.set_cursor(99, true);
  EXPECT_EQ(far.head, 3u);
  EXPECT_EQ(far.selection(), (std::pair<uint64_t, uint64_t>{0, 3}));
}

TEST(Utf8Offsets, CharIndexesMapToByteOffsets) {
  EXPECT_EQ(count_chars("é€x"), 3u);
  // é takes 2 bytes, € 3 and x 1, giving offsets 2, 5 and 6; index 9 clamps to the byte length.
  EXPECT_EQ(utf8_byte_offset("é€x", 1), 2u);
  EXPECT_EQ(utf8_byte_offset("é€x", 2), 5u);
  EXPECT_EQ(utf8_byte_offset("é€x", 3), 6u);
  EXPECT_EQ(utf8_byte_offset("é€x", 9), 6u);
}

}  // namespace
}  // namespace vyr
