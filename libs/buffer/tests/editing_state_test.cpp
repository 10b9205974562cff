// Multi-cursor operations on a buffer: replacing selections, deleting at every cursor, undo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/editing_state.hpp"

namespace vyr {
namespace {

// One-line texts: offsets and columns differ by one.
Position at(uint64_t offset) { return {1, offset + 1}; }
// Takes offsets in either order, so a head before the anchor models a backward selection.
Selection sel(uint64_t anchor, uint64_t head) { return {at(anchor), at(head)}; }

struct Fixture {
  Buffer buffer;
  EditingState state;
  explicit Fixture(std::string_view text, uint64_t cursor = 0)
      : buffer(Buffer::from_text("t", text)), state{{}, {}, buffer, 1, cursor + 1} {}
};

// Replacing puts one copy in each merged selection. The primary cursor goes after the last copy
// and the extra cursors after the earlier ones. Selections 2..6 and 4..8 merge into 2..8 and give
// one "X", while 2..4 and 4..6 only touch and give two. With an empty text, 0..2 and 2..4 both
// collapse to offset 0, and both extras are kept.
TEST(EditingState, ReplaceSelections) {
  struct Case {
    std::vector<Selection> selections;
    std::string text;
    std::string result;
    uint64_t cursor;
    std::vector<uint64_t> extras;
  };
  const std::vector<Case> cases = {
      {{sel(2, 6), sel(4, 8)}, "X", "01X89", 3, {}},            // overlapping: merged
      {{sel(2, 4), sel(4, 6)}, "X", "01XX6789", 4, {3}},        // touching: separate
      {{sel(0, 2), sel(2, 4), sel(5, 6)}, "", "46789", 1, {0, 0}},
      {{sel(6, 2)}, "ab", "01ab6789", 4, {}},                    // anchor after head
  };
  for (const Case& c : cases) {
    Fixture f("0123456789");
    f.state.selections = c.selections;
    // This earlier extra cursor appears in no expected list, so replacing selections must discard
    // it.
    f.state.extra_cursors = {at(9)};
    ASSERT_TRUE(f.state.replace_selections(c.text));
    EXPECT_EQ(f.buffer.text(), c.result);
    EXPECT_EQ(f.state.cursor_offset(), c.cursor);
    std::vector<uint64_t> extras;
    for (const Position& p : f.state.extra_cursors) extras.push_back(f.buffer.offset_of(p.line, p.column));
    EXPECT_EQ(extras, c.extras);
    EXPECT_TRUE(f.state.selections.empty());
    EXPECT_EQ(f.buffer.undo_stack().size(), 1u);
  }
  // A selection with equal ends covers nothing: the call returns false and the version does not
  // move.
  Fixture empty("abc");
  empty.state.selections = {sel(1, 1)};
  EXPECT_FALSE(empty.state.replace_selections("x"));
  EXPECT_EQ(empty.buffer.version(), 0u);
}

// Each cursor shifts by the text typed at and before it. With "x" at 0, 3 and 7, the primary goes
// from 3 to 5 and the extras to 1 and 10, listed in text order. Offsets count chars, not bytes:
// "é\n" adds 2, so a primary at 9 with an extra at 2 ends at 9 + 2 + 2 = 13.
TEST(EditingState, TypeTextAtEveryCursor) {
  struct Case {
    uint64_t cursor;
    std::vector<uint64_t> extras;
    std::string text;
    std::string result;
    uint64_t new_cursor;
    std::vector<uint64_t> new_extras;
  };
  const std::vector<Case> cases = {
      {3, {}, "ab", "012ab3456789", 5, {}},
      {3, {7, 0}, "x", "x012x3456x789", 5, {1, 10}},  // extras in any order, each after its copy
      {3, {3}, "x", "012x3456789", 4, {}},            // a cursor twice types once
      {9, {2}, "é\n", "01é\n2345678é\n9", 13, {4}},   // a typed break moves the cursor to the next line
  };
  for (const Case& c : cases) {
    Fixture f("0123456789", c.cursor);
    for (uint64_t e : c.extras) f.state.extra_cursors.push_back(f.buffer.position_of_offset(e));
    ASSERT_TRUE(f.state.type_text(c.text));
    EXPECT_EQ(f.buffer.text(), c.result);
    EXPECT_EQ(f.state.cursor_offset(), c.new_cursor) << c.result;
    std::vector<uint64_t> extras;
    for (const Position& p : f.state.extra_cursors) extras.push_back(f.buffer.offset_of(p.line, p.column));
    EXPECT_EQ(extras, c.new_extras) << c.result;
    EXPECT_EQ(f.buffer.undo_stack().size(), 1u);
  }
  // With a selection present, typing replaces it and inserts nothing at the cursor at 9.
  Fixture selected("0123456789", 9);
  selected.state.selections = {sel(2, 4)};
  ASSERT_TRUE(selected.state.type_text("x"));
  EXPECT_EQ(selected.buffer.text(), "01x456789");
  EXPECT_FALSE(selected.state.type_text(""));
}

// Deletes are computed for all cursors together. Backward from 6 and 5 removes chars 5 and 4,
// after which both cursors land on 4 and the extra one is dropped. A cursor at 0 has nothing to
// delete backward but stays in place while another deletes.
TEST(EditingState, DeleteCharAtEveryCursor) {
  struct Case {
    std::string text;
    bool backward;
    uint64_t cursor;
    std::vector<uint64_t> extras;
    bool changed;
    std::string result;
    uint64_t new_cursor;
    std::vector<uint64_t> new_extras;
  };
  const std::vector<Case> cases = {
      {"0123456789", true, 5, {0}, true, "012356789", 4, {0}},
      {"0123456789", true, 6, {5}, true, "01236789", 4, {}},
      {"0123456789", false, 2, {7}, true, "01345689", 2, {6}},
      {"abc", false, 3, {}, false, "abc", 3, {}},
      {"abc", true, 0, {}, false, "abc", 0, {}},
  };
  for (const Case& c : cases) {
    Fixture f(c.text, c.cursor);
    for (uint64_t e : c.extras) f.state.extra_cursors.push_back(at(e));
    EXPECT_EQ(f.state.delete_char(c.backward), c.changed);
    EXPECT_EQ(f.buffer.text(), c.result);
    EXPECT_EQ(f.state.cursor_offset(), c.new_cursor);
    std::vector<uint64_t> extras;
    for (const Position& p : f.state.extra_cursors) extras.push_back(f.buffer.offset_of(p.line, p.column));
    EXPECT_EQ(extras, c.new_extras);
    // A call that deletes nothing must not leave an empty undo step.
    EXPECT_EQ(f.buffer.undo_stack().size(), c.changed ? 1u : 0u);
  }
}

TEST(EditingState, CrLfIsDeletedAsOneUnit) {
  Fixture back("ab\r\ncd");
  back.state.cursor_line = 2;
  back.state.cursor_column = 1;
  back.state.extra_cursors = {{2, 3}};
  ASSERT_TRUE(back.state.delete_char(true));
  EXPECT_EQ(back.buffer.text(), "abc");
  EXPECT_EQ(back.state.cursor_offset(), 2u);
  ASSERT_EQ(back.state.extra_cursors.size(), 1u);
  EXPECT_EQ(back.buffer.offset_of(back.state.extra_cursors[0].line, back.state.extra_cursors[0].column), 3u);

  // Both cursors stand before a CR LF. The primary stays at 2, and the extra one moves from 6 to 4
  // because two chars vanish before it.
  Fixture forward("ab\r\ncd\r\n", 2);
  forward.state.extra_cursors = {{2, 3}};
  ASSERT_TRUE(forward.state.delete_char(false));
  EXPECT_EQ(forward.buffer.text(), "abcd");
  EXPECT_EQ(forward.state.cursor_offset(), 2u);
  EXPECT_EQ(forward.buffer.offset_of(forward.state.extra_cursors[0].line, forward.state.extra_cursors[0].column),
            4u);
}

// Only 1..3 goes. A backspace at the cursor, offset 9, would have removed the "8" as well.
TEST(EditingState, SelectionWinsOverCursorDelete) {
  Fixture f("0123456789", 9);
  f.state.selections = {sel(1, 3)};
  ASSERT_TRUE(f.state.delete_char(true));
  EXPECT_EQ(f.buffer.text(), "03456789");
}

// The argument picks redo when true and undo when false. The edit is made on the buffer directly,
// so the cursor position must come from the recorded change start, 4. A redo with nothing left
// returns false.
TEST(EditingState, UndoRedoLeavesOneCursorAtChangeStart) {
  Fixture f("0123456789");
  f.buffer.edit(4, 6, "");
  f.state.extra_cursors = {at(1), at(2)};
  f.state.selections = {sel(0, 3)};
  ASSERT_TRUE(f.state.undo_redo(false));
  EXPECT_EQ(f.state.cursor_offset(), 4u);
  EXPECT_TRUE(f.state.extra_cursors.empty());
  EXPECT_TRUE(f.state.selections.empty());
  ASSERT_TRUE(f.state.undo_redo(true));
  EXPECT_EQ(f.buffer.text(), "01236789");
  EXPECT_FALSE(f.state.undo_redo(true));
}

TEST(EditingState, ClampingAndHelpers) {
  Fixture f("ab\r\ncde");
  const std::vector<std::pair<Position, Position>> clamps = {
      {{0, 0}, {1, 1}}, {{1, 9}, {1, 3}}, {{9, 9}, {2, 4}}, {{2, 2}, {2, 2}}};
  for (const auto& [given, clamped] : clamps) {
    f.state.cursor_line = given.line;
    f.state.cursor_column = given.column;
    uint64_t offset = f.state.cursor_offset();
    f.state.clamp_cursor();
    EXPECT_EQ((Position{f.state.cursor_line, f.state.cursor_column}), clamped);
    // The offset was read before clamping, so reading it must already apply the same limits
    // without changing the stored cursor.
    EXPECT_EQ(f.state.cursor_offset(), offset);
  }
  EXPECT_TRUE(cmp_positions_by_offset(f.buffer, {1, 9}, {2, 1}));
  EXPECT_FALSE(cmp_positions_by_offset(f.buffer, {2, 1}, {1, 9}));

  // "X" typed at offsets 1, 4 (the primary) and 6 of "ab\r\ncde" gives "aXb\r\nXcdXe".
  Buffer typed = Buffer::from_text("t", "aXb\r\nXcdXe");
  const std::vector<uint64_t> offsets = {1, 4, 6};
  Position primary = typed.position_of_offset(6);
  EXPECT_EQ(shifted_cursor_positions(typed, offsets, 4, 1, primary), (std::vector<Position>{{1, 3}, {2, 5}}));
  // A cursor that lands on the new primary is dropped.
  EXPECT_EQ(shifted_cursor_positions(typed, offsets, 4, 1, Position{2, 5}), (std::vector<Position>{{1, 3}}));
}

}  // namespace
}  // namespace vyr
