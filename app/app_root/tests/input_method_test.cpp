// The input method reaching the buffer and the overlay queries through the window's handler.

#include "app_root/tests/app_fixture.hpp"

namespace vyr {
namespace {

using testing::Cursor;

// Plays the platform's input method against a window and checks what lands in the buffer or in an
// overlay's query. A test opens a small text, places the cursor, sends provisional text with
// compose() and commits with type(); marked() then asks the input handler which range is still
// provisional. The handler's ranges are zero-based UTF-16 offsets, while cursors are one-based
// lines and columns.
class InputMethod : public testing::AppFixture {
 protected:
  void compose(std::string_view text) {
    window().dispatch_ime_compose(text, std::nullopt);
    idle();
  }
  std::optional<ui::Utf16Range> marked() { return input().marked_text_range(window(), app); }
};

TEST_F(InputMethod, ComposedTextIsMarkedThenCommittedOverTheMark) {
  open("a.txt", "ab");
  place(1, 2);
  compose("u");
  compose("ü");
  EXPECT_EQ(text(), "aüb");
  EXPECT_EQ(marked(), (ui::Utf16Range{1, 2}));
  // The commit is an undo step of its own: one undo brings back the composed "ü", not "ab".
  type("ǘ");
  EXPECT_EQ(text(), "aǘb");
  EXPECT_EQ(marked(), std::nullopt);
  EXPECT_EQ(cursor(), (Cursor{1, 3}));
  press("cmd-z");
  EXPECT_EQ(text(), "aüb");
}

TEST_F(InputMethod, RangesCountUtf16UnitsAroundCharsBeyondTheBasicPlane) {
  open("a.txt", "ab");
  place(1, 2);
  compose("😀");
  EXPECT_EQ(text(), "a😀b");
  EXPECT_EQ(marked(), (ui::Utf16Range{1, 3}));
  EXPECT_EQ(input().selected_text_range(window(), app), (ui::Utf16Range{3, 3}));
  // A range starting inside a surrogate pair is widened to the whole char, and the returned range
  // says so: 2 to 3 becomes 1 to 3.
  auto half = input().text_for_range({2, 3}, window(), app);  // the emoji's second unit
  ASSERT_TRUE(half);
  EXPECT_EQ(half->first, "😀");
  EXPECT_EQ(half->second, (ui::Utf16Range{1, 3}));
  // The answer is the caret's offset, 3, although the point is the window's corner.
  EXPECT_EQ(input().character_index_for_point({0, 0}, window(), app), 3u);
  type("😀");
  EXPECT_EQ(text(), "a😀b");
}

TEST_F(InputMethod, CancelledCompositionLeavesNothing) {
  open("a.txt", "ab");
  place(1, 2);
  compose("か");
  compose("");
  EXPECT_EQ(text(), "ab");
  EXPECT_EQ(marked(), std::nullopt);
  window().dispatch_ime_unmark();
  type("x");
  EXPECT_EQ(text(), "axb");
}

TEST_F(InputMethod, AMarkOnTextChangedByAnotherPathIsNeverReplaced) {
  open("a.txt", "abc");
  place(1, 4);
  compose("k");
  press("cmd-z");  // the text under the mark changes without the input method
  EXPECT_EQ(text(), "abc");
  EXPECT_EQ(marked(), std::nullopt);
  place(1, 1);
  type("y");
  EXPECT_EQ(text(), "yabc");

  compose("q");
  press("cmd-p");  // a new target: the query
  // The mark on "q" belongs to the buffer, so this commit goes into the query and "q" stays.
  type("f");
  EXPECT_EQ(root().overlay_query(), "f");
  EXPECT_EQ(text(), "yqabc");
}

TEST_F(InputMethod, TheQueryTakesCompositionAndTheDiffScreenTakesNothing) {
  open("a.txt", "abc");
  press("cmd-p");
  compose("é");
  type("é");
  EXPECT_EQ(root().overlay_query(), "é");
  // The head counts the one char, not its UTF-8 bytes.
  EXPECT_EQ(root().query_head, 1u);

  press("escape");
  root().view_mode = ViewMode::GitDiff;
  EXPECT_FALSE(input().accepts_text_input(window(), app));
  input().replace_text_in_range(std::nullopt, "x", window(), app);
  EXPECT_EQ(text(), "abc");
  press("cmd-p");
  type("z");
  EXPECT_EQ(root().overlay_query(), "z");
  root().show_hover_card();
  EXPECT_FALSE(input().accepts_text_input(window(), app));
}

TEST_F(InputMethod, CandidateBoundsFollowTheCursorRowOnly) {
  open("a.txt", "one\ntwo\nthree");
  place(1, 1);
  auto first = input().bounds_for_range({0, 0}, window(), app);
  place(3, 4);
  auto third = input().bounds_for_range({0, 0}, window(), app);
  ASSERT_TRUE(first && third);
  EXPECT_EQ(third->origin.y - first->origin.y, 36.0f);
  EXPECT_EQ(third->origin.x, first->origin.x);
  EXPECT_EQ(third->size, (ui::Size{1, 18}));

  // A closed fold hiding line 2 puts line 3 on the second display row.
  std::string path(root().active_path());
  root().fold_cache = {path, root().active_buffer().version(), {{0, 1}}};
  root().folded_lines[path] = {0};
  auto folded = input().bounds_for_range({0, 0}, window(), app);
  ASSERT_TRUE(folded);
  EXPECT_EQ(folded->origin.y - first->origin.y, 18.0f);
}

}  // namespace
}  // namespace vyr
