// Keys that reach the root view's key-down handler, pressed in the real app.

#include "app_root/tests/app_fixture.hpp"

namespace vyr {
namespace {

using testing::Cursor;

class KeyDown : public testing::AppFixture {};

TEST_F(KeyDown, CursorKeysMoveAcrossLinesAndIgnoreAltAndFn) {
  open("a.txt", "one\ntwo\nthree\nfour\nfive");
  struct Case {
    Cursor from;
    std::string_view keys;
    Cursor to;
  };
  const Case cases[] = {
      {{5, 1}, "left", {4, 5}},  {{1, 1}, "left", {1, 1}},     {{5, 5}, "right", {5, 5}},
      {{2, 4}, "right", {3, 1}}, {{3, 6}, "up", {2, 4}},       {{2, 4}, "down", {3, 4}},
      {{1, 2}, "alt-left", {1, 2}}, {{1, 2}, "fn-left", {1, 2}}, {{1, 2}, "home", {1, 2}},
  };
  for (const auto& c : cases) {
    place(c.from.first, c.from.second);
    press(c.keys);
    EXPECT_EQ(cursor(), c.to) << c.keys << " from " << c.from.first << "," << c.from.second;
  }
  place(2, 3);
  press("shift-right shift-down");
  EXPECT_EQ(root().selections, (std::vector<Selection>{{{2, 3}, {3, 4}}}));
  place(5, 2);
  press("down");  // the last line: nothing moves, the selection stays
  EXPECT_EQ(root().selections.size(), 1u);
  place(1, 2);
  EXPECT_FALSE(redraws([&] { press("up"); }));
}

TEST_F(KeyDown, EnterTabAndDeletionEdit) {
  open("a.txt", "  x\r\ny");
  place(1, 4);
  press("enter");
  EXPECT_EQ(text(), "  x\n\r\ny");  // no indentation
  press("tab");
  EXPECT_EQ(text(), "  x\n\t\r\ny");
  place(3, 1);
  press("backspace");  // a CR LF goes as one unit
  EXPECT_EQ(text(), "  x\n\ty");
  place(1, 1);
  press("delete delete");
  EXPECT_EQ(text(), "x\n\ty");
}

TEST_F(KeyDown, ControlCommandKeys) {
  open("a.txt", "abc");
  type("1");
  press("ctrl-shift-s");
  EXPECT_EQ(testing::read_file(temp / "p/a.txt"), "abc");
  press("ctrl-s");
  EXPECT_EQ(testing::read_file(temp / "p/a.txt"), "1abc");
  EXPECT_FALSE(root().tabs[0].dirty);
  press("ctrl-z");
  EXPECT_EQ(text(), "abc");
  press("ctrl-shift-z");
  EXPECT_EQ(text(), "1abc");
  press("ctrl-a ctrl-c");
  EXPECT_EQ(app.read_clipboard(), "1abc");
  for (int i = 0; i < 2; ++i) {
    press("ctrl-b");  // shows the full layout, never toggles
    EXPECT_EQ(root().view_mode, ViewMode::Full);
  }
}

TEST_F(KeyDown, AKeyHeldWithCtrlOrSuperRunsItsCommandOrNothingButNeverTypes) {
  open("a.txt", "abc abc");
  // Each key with the text the platform sends after it (Super leaves the letter as it is).
  struct Case {
    std::string_view keys;
    std::string_view echo;
    size_t selections;  // what the command left
  };
  const Case cases[] = {
      {"cmd-d", "d", 1},        // bound: selects the word
      {"ctrl-d", "d", 2},       // Super: the command key selects the next occurrence
      {"ctrl-shift-s", "S", 2}, // Super with Shift: nothing at all
      {"ctrl-shift-1", "!", 2},
      {"ctrl-c", "c", 2},
      {"ctrl-q", "q", 2},       // no command
      {"ctrl-a", "a", 1},       // selects everything
      {"ctrl-z", "z", 1},       // nothing to undo
  };
  place(1, 2);
  for (const auto& c : cases) {
    window().dispatch_key_down({*ui::parse_keystroke(c.keys), false});
    window().dispatch_text_input(c.echo);
    idle();
    EXPECT_EQ(text(), "abc abc") << c.keys;
    EXPECT_EQ(root().selections.size(), c.selections) << c.keys;
  }
  type("d");
  EXPECT_EQ(text(), "d");
}

TEST_F(KeyDown, EscapeClosesTheInnermostThingFirst) {
  open("a.txt", "abc");
  root().view_mode = ViewMode::Full;
  root().context_menu = EditorContextMenu{};
  press("cmd-p");
  press("escape");
  EXPECT_FALSE(root().context_menu);
  EXPECT_EQ(root().overlay_kind(), OverlayKind::FileFinder);
  press("escape");
  EXPECT_EQ(root().overlay_kind(), OverlayKind::None);
  const std::pair<ViewMode, ViewMode> swaps[] = {
      {ViewMode::Full, ViewMode::Minimal}, {ViewMode::Minimal, ViewMode::Full}, {ViewMode::GitDiff, ViewMode::Minimal}};
  for (auto [from, to] : swaps) {
    root().view_mode = from;
    press("escape");
    EXPECT_EQ(root().view_mode, to);
  }
}

TEST_F(KeyDown, QueryKeysEditTheOverlayQueryNotTheBuffer) {
  open("a.txt", "abc");
  press("cmd-p");
  type("xyz");
  EXPECT_EQ(root().overlay_query(), "xyz");
  press("shift-left");
  EXPECT_EQ(root().query_anchor, 3u);
  EXPECT_EQ(root().query_head, 2u);
  press("left");  // collapses to the left edge without moving further
  EXPECT_FALSE(root().query_anchor);
  EXPECT_EQ(root().query_head, 2u);
  press("backspace");
  EXPECT_EQ(root().overlay_query(), "xz");
  press("home backspace");
  EXPECT_EQ(root().overlay_query(), "xz");
  press("shift-end delete");  // only the selection goes
  EXPECT_EQ(root().overlay_query(), "");
  EXPECT_EQ(text(), "abc");
}

}  // namespace
}  // namespace vyr
