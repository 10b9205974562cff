// Pointer operations of the root view, given the line and column a code row resolved.

#include "app_root/tests/app_fixture.hpp"

namespace vyr {
namespace {

using testing::Cursor;
using Selections = std::vector<Selection>;

// Lines and columns are 1-based, and a selection's second position is exclusive: {1, 7} to {1, 11}
// covers the four chars of "beta".
class Pointer : public testing::AppFixture {
 protected:
  // Sends only the press, so a drag can follow until a test releases the button itself.
  void click(uint64_t line, uint64_t column, uint32_t count = 1, ui::Modifiers modifiers = {}) {
    root().press_code_row(line, column, count, modifiers);
  }
};

TEST_F(Pointer, ClickCountsSelectWordsAndLines) {
  open("a.txt", "alpha beta\nlast");
  click(1, 8, 3);
  EXPECT_EQ(root().selections, (Selections{{{1, 1}, {2, 1}}}));
  EXPECT_EQ(cursor(), (Cursor{2, 1}));
  click(2, 2, 3);  // the last line: no line break to take
  EXPECT_EQ(root().selections, (Selections{{{2, 1}, {2, 5}}}));
  EXPECT_EQ(cursor(), (Cursor{2, 5}));
  click(1, 8, 2);
  EXPECT_EQ(root().selections, (Selections{{{1, 7}, {1, 11}}}));
  EXPECT_EQ(cursor(), (Cursor{1, 11}));
  click(1, 6, 2);  // the space: no word, only the cursor moves
  EXPECT_TRUE(root().selections.empty());
  EXPECT_EQ(cursor(), (Cursor{1, 6}));
  EXPECT_FALSE(root().drag_anchor);
}

TEST_F(Pointer, AltAddsCursorsOnceAndShiftExtendsFromTheAnchor) {
  open("a.txt", "alpha beta\nlast");
  click(1, 3);
  // An alt-click on the main cursor's own position adds nothing, and neither does the second one
  // at {2, 2}, so one extra cursor is left.
  click(1, 3, 1, {.alt = true});
  click(2, 2, 1, {.alt = true});
  click(2, 2, 1, {.alt = true});
  EXPECT_EQ(root().extra_cursors, (std::vector<Position>{{2, 2}}));
  // "last" has four chars, so column 9 is clamped to 5. The anchor is the main cursor at {1, 3},
  // not the extra one.
  click(2, 9, 1, {.shift = true});
  EXPECT_EQ(root().selections, (Selections{{{1, 3}, {2, 5}}}));
  EXPECT_TRUE(root().extra_cursors.empty());
  // Selections keep anchor and head in that order, unsorted, so this one runs backwards.
  click(1, 1, 1, {.shift = true});  // keeps the selection's anchor
  EXPECT_EQ(root().selections, (Selections{{{1, 3}, {1, 1}}}));
}

TEST_F(Pointer, DragSelectsFromThePressUntilAnyPrimaryRelease) {
  open("a.txt", "alpha beta\nlast");
  click(1, 2);
  root().drag_over_code_row(1, 5);
  root().drag_over_code_row(1, 2);  // back onto the press: the last selection stays
  EXPECT_EQ(root().selections, (Selections{{{1, 2}, {1, 5}}}));
  root().drag_over_code_row(2, 99);
  EXPECT_EQ(root().selections, (Selections{{{1, 2}, {2, 5}}}));
  ui::simulate_click(window(), {5, 5});  // released anywhere in the window
  idle();
  EXPECT_FALSE(root().drag_anchor);
  // Without an anchor, moving over a row leaves the selection as it was.
  root().drag_over_code_row(1, 1);
  EXPECT_EQ(root().selections, (Selections{{{1, 2}, {2, 5}}}));
}

TEST_F(Pointer, SecondaryPressOpensTheMenuAndKeepsASelectionItLandsIn) {
  open("a.txt", "alpha beta");
  root().selections = {{{1, 1}, {1, 6}}};
  // Column 3 lies within columns 1 to 5 of the selection, so the copy below still finds "alpha".
  root().secondary_press_code_row(1, 3, {40, 50});
  EXPECT_TRUE(root().context_menu);
  EXPECT_EQ(root().context_menu_position, (std::pair{40.0f, 50.0f}));
  press("cmd-c");
  EXPECT_EQ(app.read_clipboard(), "alpha");
  root().secondary_press_code_row(1, 9, {40, 50});
  EXPECT_TRUE(root().selections.empty());
  EXPECT_EQ(cursor(), (Cursor{1, 9}));
}

TEST_F(Pointer, FoldMarkersFoldOnlyWhereAFoldStarts) {
  open("a.txt", "fn a() {\n  x\n  y\n}\n");
  root().fold_cache.path = "a.txt";
  root().fold_cache.version = root().active_buffer().version();
  root().fold_cache.ranges = {{0, 3}};
  EXPECT_FALSE(root().toggle_fold(1));
  place(3, 2);
  EXPECT_TRUE(root().toggle_fold(0));
  EXPECT_EQ(root().folded_lines["a.txt"], std::set<uint64_t>{0});
  EXPECT_EQ(cursor(), (Cursor{1, 1}));  // out of the hidden lines
  place(3, 2);
  EXPECT_TRUE(root().toggle_fold(0));  // unfolding never moves the cursor
  EXPECT_TRUE(root().folded_lines["a.txt"].empty());
  EXPECT_EQ(cursor(), (Cursor{3, 2}));
}

TEST_F(Pointer, WheelTreeHandleWindowEdgesAndDrops) {
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "line\n";
  open("a.txt", lines);
  // A negative delta scrolls down, here 18 pixels for each of 3 lines. The 100 pixels back up
  // would pass the top, so the offset stops at 0.
  root().scroll_code_pane({ui::ScrollDelta::Unit::Lines, {0, -3}});
  EXPECT_EQ(root().scroll_y, 54.0f);
  EXPECT_FALSE(redraws([&] { root().scroll_code_pane({ui::ScrollDelta::Unit::Pixels, {7, 0}}); }));
  root().scroll_code_pane({ui::ScrollDelta::Unit::Pixels, {0, 100}});
  EXPECT_EQ(root().scroll_y, 0.0f);

  // Pairs of pointer x and resulting width: 1000 and 10 are clamped to 640 and 160, while 300 is
  // kept.
  const std::pair<float, float> widths[] = {{1000, 640}, {10, 160}, {300, 300}};
  for (auto [x, width] : widths) {
    root().drag_tree_resize(x);
    EXPECT_EQ(root().settings->ui.tree_width, width);
  }
  root().resize_window_by_drag("resize-right", {500, 300});
  EXPECT_EQ(window().viewport_size().width, 720.0f);
  root().resize_window_by_drag("resize-bottom-right", {900, 700});
  EXPECT_EQ(window().viewport_size(), (ui::Size{900, 700}));

  temp.write("p/b.txt", "b");
  temp.write("q/c.txt", "c");
  ui::simulate_drop(window(), {5, 5}, {temp / "p/b.txt"});
  idle();
  EXPECT_EQ(root().active_path(), "b.txt");
  ui::simulate_drop(window(), {5, 5}, {temp / "q"});
  idle();
  EXPECT_EQ(root().root, temp / "q");  // a folder becomes the workspace, never a tab
}

}  // namespace
}  // namespace vyr
