// Typing, pasting, selecting, cutting and copying in the real app, through key and text events.

#include <functional>

#include "app_root/tests/app_fixture.hpp"

namespace vyr {
namespace {

using testing::Cursor;

class Editing : public testing::AppFixture {};

TEST_F(Editing, EveryKindOfTypedLineBreakMovesTheCursor) {
  const std::string original = "l1\nl2\nline three\n";
  open("a.txt", original);
  const std::pair<std::string, Cursor> cases[] = {{"a\nb", {4, 2}}, {"\r\n", {4, 1}}, {"x\ry", {4, 2}}};
  for (const auto& [typed, after] : cases) {
    place(3, 5);
    type(typed);
    EXPECT_EQ(cursor(), after) << typed;
    press("cmd-z");
    EXPECT_EQ(text(), original);
  }
}

TEST_F(Editing, AnEditInsideAClosedFoldOpensItFirst) {
  open("a.rs", "fn a() {\n    x;\n    y;\n}\nfn b() {}\n");
  const std::pair<std::string_view, std::function<void()>> edits[] = {
      {"typing", [&] { type("z"); }},
      {"backspace", [&] { press("backspace"); }},
      {"paste",
       [&] {
         app.write_clipboard("p");
         press("cmd-v");
       }},
      {"cut", [&] { press("cmd-x"); }},
      {"input method",
       [&] {
         root().input_replace_range({root().cursor_offset(), root().cursor_offset()}, "m");
       }},
  };
  for (const auto& [name, edit] : edits) {
    place(1, 1);
    ASSERT_TRUE(root().press_fold_marker(0)) << name;
    ASSERT_FALSE(root().hidden_ranges().empty()) << name;
    press("down");  // the cursor may enter the hidden lines
    ASSERT_EQ(root().cursor_line, 2u) << name;
    edit();
    EXPECT_TRUE(root().active_folded_lines().empty()) << name;
    EXPECT_TRUE(root().hidden_ranges().empty()) << name;
  }
  // A fold the cursor is not in stays closed.
  place(1, 1);
  ASSERT_TRUE(root().press_fold_marker(0));
  place(root().active_buffer().line_count(), 1);
  type("q");
  EXPECT_EQ(root().active_folded_lines(), std::set<uint64_t>{0});
}

TEST_F(Editing, SeveralCursorsTypeInOneUndoStep) {
  open("a.txt", "0123456789abcdef");
  place(1, 11);
  root().extra_cursors = {{1, 6}};
  type("xy");
  EXPECT_EQ(text(), "01234xy56789xyabcdef");
  // The main cursor moves by its own two characters and by the two typed before it: 11 + 2 + 2 =
  // 15. The extra one, first in the text, only moves from 6 to 8.
  EXPECT_EQ(cursor(), (Cursor{1, 15}));
  EXPECT_EQ(root().extra_cursors, (std::vector<Position>{{1, 8}}));
  EXPECT_TRUE(root().tabs[0].dirty);
  press("cmd-z");
  EXPECT_EQ(text(), "0123456789abcdef");

  // A selection's end is exclusive: these cover "01" and "4", and each is replaced by one "-".
  root().selections = {{{1, 1}, {1, 3}}, {{1, 5}, {1, 6}}};
  type("-");
  EXPECT_EQ(text(), "-23-56789abcdef");
  EXPECT_TRUE(root().selections.empty());
  press("cmd-z");
  EXPECT_EQ(text(), "0123456789abcdef");
}

TEST_F(Editing, TwoCursorsOnOneOffsetAroundALoneCarriageReturnTypeOnce) {
  open("a.txt", "ab\rcd");
  place(2, 1);
  root().extra_cursors = {{1, 4}};  // the end of "ab\r": the same offset as 2, 1
  type("x");
  // Typing at both positions would give "xx" at offset 3, so equal offsets must be merged, which
  // also leaves no extra cursor behind.
  EXPECT_EQ(text(), "ab\rxcd");
  EXPECT_EQ(cursor(), (Cursor{2, 2}));
  EXPECT_TRUE(root().extra_cursors.empty());
}

TEST_F(Editing, PasteTakesTextElseFilePathsAndFlattensLinesIntoAQuery) {
  open("a.txt", "zz");
  app.write_clipboard("a\rb");
  press("cmd-v");
  EXPECT_EQ(text(), "a\rbzz");
  EXPECT_EQ(cursor(), (Cursor{2, 2}));  // past the pasted text, though it breaks at a lone CR

  platform.write_clipboard_paths({"/x/one.txt", "/x/two.txt"});
  press("cmd-v");
  EXPECT_EQ(text(), "a\rb/x/one.txt\n/x/two.txt" "zz");

  // The query holds a single line, so "\r" and "\n" each become a space, giving two between the
  // letters. The open overlay takes the paste and the buffer stays as it was.
  app.write_clipboard("a\r\nb");
  press("cmd-p");
  press("cmd-v");
  EXPECT_EQ(root().overlay_query(), "a  b");
  EXPECT_EQ(text(), "a\rb/x/one.txt\n/x/two.txt" "zz");
}

TEST_F(Editing, SelectNextOccurrenceIsCaseSensitiveAndWraps) {
  open("a.txt", "foo Foo foo\nfoo");
  place(1, 2);
  using Selections = std::vector<Selection>;
  // With nothing selected, the first press takes the word around the cursor; later presses add the
  // next exact match, skipping "Foo".
  press("cmd-d");
  EXPECT_EQ(root().selections, (Selections{{{1, 1}, {1, 4}}}));
  EXPECT_EQ(cursor(), (Cursor{1, 4}));
  press("cmd-d");
  press("cmd-d");
  Selections three{{{1, 1}, {1, 4}}, {{1, 9}, {1, 12}}, {{2, 1}, {2, 4}}};
  EXPECT_EQ(root().selections, three);
  EXPECT_EQ(cursor(), (Cursor{2, 4}));
  press("cmd-d");  // wraps to the first "foo", which is already selected
  EXPECT_EQ(root().selections, three);

  type("x");  // every selection replaced at once
  EXPECT_EQ(text(), "x Foo x\nx");
}

TEST_F(Editing, CutTakesTheWholeLineWithoutASelection) {
  open("a.txt", "a\nb\nc");
  place(2, 1);
  press("cmd-x");
  EXPECT_EQ(text(), "a\nc");
  EXPECT_EQ(app.read_clipboard(), "b\n");
  press("cmd-x");  // the last line has no line break to take
  EXPECT_EQ(text(), "a\n");
  EXPECT_EQ(app.read_clipboard(), "c");
}

TEST_F(Editing, CopyJoinsSelectionsInTextOrderOnce) {
  open("a.txt", "abc def");
  root().selections = {{{1, 1}, {1, 4}}, {{1, 1}, {1, 4}}};
  press("cmd-c");
  EXPECT_EQ(app.read_clipboard(), "abc");
  // The first selection runs backwards and comes later in the text, so copying must order both the
  // ends of a selection and the selections themselves.
  root().selections = {{{1, 8}, {1, 5}}, {{1, 1}, {1, 4}}};
  press("cmd-c");
  EXPECT_EQ(app.read_clipboard(), "abc\ndef");
  // Unlike cut, copy without a selection takes no line and leaves the clipboard alone.
  root().selections.clear();
  app.write_clipboard("kept");
  press("cmd-c");
  EXPECT_EQ(app.read_clipboard(), "kept");
}

TEST_F(Editing, SelectAllThenTypeReplacesEverything) {
  open("a.txt", "one\ntwo");
  press("cmd-a");
  EXPECT_EQ(cursor(), (Cursor{2, 4}));
  type("x");
  EXPECT_EQ(text(), "x");
  press("cmd-z");
  EXPECT_EQ(text(), "one\ntwo");
  press("cmd-shift-z");
  EXPECT_EQ(text(), "x");
  EXPECT_FALSE(redraws([&] { root().redo(); }));  // nothing left to redo
}

}  // namespace
}  // namespace vyr
