// Pointer input on the code pane, the minimap and the minimal layout's text, sent by the window
// at positions read from the last drawn frame.

#include <algorithm>
#include <string>

#include "app_root/tests/app_fixture.hpp"

namespace vyr {
namespace {

using testing::Cursor;
using Selections = std::vector<Selection>;

std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

class RowPointer : public testing::AppFixture {
 protected:
  void open_full(std::string_view file, std::string_view text) {
    open(file, text);
    root().view_mode = ViewMode::Full;
    root().redraw();
    idle();
  }
  ui::Bounds bounds(const ui::ElementId& id) {
    auto b = window().bounds_of(id);
    EXPECT_TRUE(b.has_value()) << id.name << " " << id.index.value_or(0);
    return b.value_or(ui::Bounds{});
  }
  // A point `fraction` of the way into char `index` of the drawn text of 1-based `line`.
  ui::Point at_char(uint64_t line, size_t index, float fraction = 0.25f) {
    std::string text = root().active_buffer().line_text(line - 1);
    ui::Bounds row = bounds({row_id_, line});
    auto drawn = std::ranges::find_if(window().drawn_texts(), [&](const ui::DrawnText& t) {
      return t.text == text && row.contains(t.bounds.origin + ui::Point{0, 1});
    });
    EXPECT_NE(drawn, window().drawn_texts().end()) << text;
    if (drawn == window().drawn_texts().end()) return {};
    float advance = drawn->bounds.size.width / static_cast<float>(text.size());
    return {drawn->bounds.left() + advance * (static_cast<float>(index) + fraction), drawn->bounds.top() + 9};
  }
  void press(ui::Point at, uint32_t count = 1, ui::Modifiers modifiers = {},
             ui::MouseButton button = ui::MouseButton::Primary) {
    ui::simulate_click(window(), at, button, count, modifiers);
    idle();
  }

  std::string row_id_ = "coderow";
};

TEST_F(RowPointer, ClickCountsAndModifiersSelectOnTheRows) {
  open_full("a.txt", "alpha beta\nlast");
  struct Case {
    uint64_t line;
    size_t index;
    float fraction;
    uint32_t count;
    ui::Modifiers modifiers;
    Selections selections;
    Cursor cursor;
  };
  const Case cases[] = {
      {1, 2, 0.25f, 1, {}, {}, {1, 3}},
      {1, 2, 0.75f, 1, {}, {}, {1, 4}},                               // past the middle: the next boundary
      {1, 7, 0.5f, 2, {}, {{{1, 7}, {1, 11}}}, {1, 11}},              // the word under the pointer
      {1, 5, 0.5f, 2, {}, {}, {1, 6}},                                // a space: only the cursor moves
      {1, 1, 0.5f, 3, {}, {{{1, 1}, {2, 1}}}, {2, 1}},                // with the line break
      {2, 1, 0.5f, 3, {}, {{{2, 1}, {2, 5}}}, {2, 5}},                // the last line has none
      {1, 1, 0.25f, 1, {.shift = true}, {{{2, 1}, {1, 2}}}, {1, 2}},  // the selection's anchor stays
  };
  for (const Case& c : cases) {
    press(at_char(c.line, c.index, c.fraction), c.count, c.modifiers);
    EXPECT_EQ(root().selections, c.selections) << c.line << ":" << c.index << " x" << c.count;
    EXPECT_EQ(cursor(), c.cursor) << c.line << ":" << c.index << " x" << c.count;
  }

  press(at_char(2, 2));
  press(at_char(1, 0), 1, {.shift = true});  // without a selection: anchored at the old cursor
  EXPECT_EQ(root().selections, (Selections{{{2, 3}, {1, 1}}}));

  press(at_char(2, 2));
  press(at_char(2, 2), 1, {.alt = true});  // on the cursor: nothing added
  press(at_char(1, 4), 1, {.alt = true});
  press(at_char(1, 4), 1, {.alt = true});
  EXPECT_EQ(root().extra_cursors, (std::vector<Position>{{1, 5}}));
  EXPECT_EQ(cursor(), (Cursor{2, 3}));

  ui::Bounds row = bounds({"coderow", 2});
  press({row.left() + 20, row.top() + 9});  // the line numbers: column 1
  EXPECT_EQ(cursor(), (Cursor{2, 1}));
  EXPECT_TRUE(root().extra_cursors.empty());
}

TEST_F(RowPointer, SecondaryAndControlPressOpenTheEditorMenuAtThePointer) {
  open_full("a.txt", "alpha beta\nlast");
  for (bool control : {false, true}) {
    root().context_menu.reset();  // a shown menu would take the press
    root().redraw();
    idle();
    ui::Point at = at_char(2, 2);
    if (control) {
      press(at, 1, {.control = true});
    } else {
      press(at, 1, {}, ui::MouseButton::Secondary);
    }
    ASSERT_TRUE(root().context_menu) << control;
    EXPECT_TRUE(std::holds_alternative<EditorContextMenu>(*root().context_menu));
    EXPECT_EQ(root().context_menu_position, (std::pair{at.x, at.y}));
    EXPECT_EQ(cursor(), (Cursor{2, 3}));
  }
}

TEST_F(RowPointer, DragExtendsFromThePressAcrossRows) {
  open_full("a.txt", "alpha beta\nlast");
  ui::Point start = at_char(1, 2);
  window().dispatch_mouse(ui::MouseDownEvent{start, ui::MouseButton::Primary, 1, {}});
  idle();
  ui::simulate_mouse_move(window(), at_char(2, 3), ui::MouseButton::Primary);
  idle();
  EXPECT_EQ(root().selections, (Selections{{{1, 3}, {2, 4}}}));
  EXPECT_EQ(cursor(), (Cursor{2, 4}));
  ui::simulate_mouse_move(window(), start, ui::MouseButton::Primary);  // back onto the press
  idle();
  EXPECT_EQ(root().selections, (Selections{{{1, 3}, {2, 4}}}));
  window().dispatch_mouse(ui::MouseUpEvent{start, ui::MouseButton::Primary, 1, {}});
  idle();
  EXPECT_FALSE(root().drag_anchor);
  ui::simulate_mouse_move(window(), at_char(2, 0));  // no drag any more
  idle();
  EXPECT_EQ(root().selections, (Selections{{{1, 3}, {2, 4}}}));
}

TEST_F(RowPointer, FoldMarkersTakeThePressAndFold) {
  open_full("a.rs", "fn a() {\n    let x = 1;\n    x\n}\nfn b() {}\n");
  root().ensure_outline();
  root().ensure_fold_ranges();
  root().redraw();
  idle();
  ASSERT_TRUE(std::ranges::any_of(window().drawn_texts(), [](const ui::DrawnText& t) { return t.text == "▾"; }));
  ui::Bounds first = bounds({"coderow", 1});
  ui::Point marker{first.left() + 8, first.top() + 9};
  place(1, 5);
  press(marker);  // the cursor on the fold's first line stays, and the row never saw the press
  EXPECT_EQ(root().active_folded_lines(), std::set<uint64_t>{0});
  EXPECT_EQ(cursor(), (Cursor{1, 5}));
  EXPECT_EQ(bounds({"coderow", 5}).top(), first.top() + 18);  // lines 2 to 4 are hidden

  press(marker);
  EXPECT_TRUE(root().active_folded_lines().empty());
  EXPECT_EQ(bounds({"coderow", 5}).top(), first.top() + 4 * 18);

  place(3, 2);
  press(marker);  // folding over the cursor moves it out
  EXPECT_EQ(cursor(), (Cursor{1, 1}));
}

TEST_F(RowPointer, WheelScrollsTheCodePaneAndTheMinimalText) {
  open("a.txt", numbered_lines(300));
  for (auto [mode, pane] : {std::pair{ViewMode::Full, "code-pane"}, std::pair{ViewMode::Minimal, "minimal-text"}}) {
    root().view_mode = mode;
    root().scroll_y = 0;
    root().redraw();
    idle();
    ui::Point at = ui::center_of(window(), pane);
    ui::simulate_wheel(window(), at, {ui::ScrollDelta::Unit::Lines, {0, -3}});
    idle();
    EXPECT_EQ(root().scroll_y, 54.0f) << pane;
    EXPECT_FALSE(redraws([&] { ui::simulate_wheel(window(), at, {ui::ScrollDelta::Unit::Pixels, {9, 0}}); })) << pane;
    ui::simulate_wheel(window(), at, {ui::ScrollDelta::Unit::Pixels, {0, 100}});
    idle();
    EXPECT_EQ(root().scroll_y, 0.0f) << pane;
  }
}

TEST_F(RowPointer, MinimapPressAndDragScrollToTheLineUnderThePointer) {
  open_full("a.txt", numbered_lines(1000));
  ui::Bounds map = bounds("minimap");
  ASSERT_EQ(map.top(), 60.0f);
  // 1000 lines: four lines a minimap row, 0.6 px a line, below a 6 px inset.
  auto y_of_line = [&](float line) { return map.top() + 6 + 0.6f * line + 0.3f; };
  auto shows = [&](uint64_t line) { return window().bounds_of({"coderow", line + 1}).has_value(); };
  float x = map.left() + map.size.width / 2;

  press({x, y_of_line(500)});
  EXPECT_TRUE(shows(500));
  EXPECT_FALSE(shows(0));
  EXPECT_EQ(cursor(), (Cursor{1, 1}));  // the press is the minimap's alone

  window().dispatch_mouse(ui::MouseDownEvent{{x, y_of_line(10)}, ui::MouseButton::Primary, 1, {}});
  idle();
  EXPECT_TRUE(shows(0));
  // The drag goes on wherever the pointer is, even over the rows.
  ui::simulate_mouse_move(window(), {map.left() - 300, y_of_line(900)}, ui::MouseButton::Primary);
  idle();
  EXPECT_TRUE(shows(900));
  window().dispatch_mouse(ui::MouseUpEvent{{map.left() - 300, y_of_line(900)}, ui::MouseButton::Primary, 1, {}});
  idle();
  EXPECT_TRUE(root().selections.empty());
}

TEST_F(RowPointer, MinimalRowsTakeClicksAndDrags) {
  open("a.txt", "alpha beta\nlast");
  ASSERT_EQ(root().view_mode, ViewMode::Minimal);
  row_id_ = "minrow";
  press(at_char(1, 7, 0.5f), 2);
  EXPECT_EQ(root().selections, (Selections{{{1, 7}, {1, 11}}}));
  window().dispatch_mouse(ui::MouseDownEvent{at_char(1, 1), ui::MouseButton::Primary, 1, {}});
  ui::simulate_mouse_move(window(), at_char(2, 2), ui::MouseButton::Primary);
  window().dispatch_mouse(ui::MouseUpEvent{at_char(2, 2), ui::MouseButton::Primary, 1, {}});
  idle();
  EXPECT_EQ(root().selections, (Selections{{{1, 2}, {2, 3}}}));
}

}  // namespace
}  // namespace vyr
