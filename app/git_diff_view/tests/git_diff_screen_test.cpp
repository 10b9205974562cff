// The git diff screen on a real repository: its sources, history steps and both layouts.

#include <gtest/gtest.h>

#include <algorithm>

#include "app_root/app_root.hpp"
#include "app_root/tests/app_fixture.hpp"
#include "git/tests/git_repo.hpp"
#include "main/launch.hpp"
#include "main/open_request.hpp"
#include "main/open_urls.hpp"
#include "settings/settings.hpp"
#include "theme/theme_mode.hpp"
#include "ui/platform/headless/headless_platform.hpp"
#include "ui/render/png_writer.hpp"

namespace vyr {
namespace {

std::string numbered_lines(int count, const std::string& tag) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += tag + " " + std::to_string(i) + "\n";
  return text;
}

// Each test starts from a repository with two commits and one uncommitted edit. Many expected
// counts below depend on that: two history entries and src/lib.rs as the one changed file, before
// a test adds its own changes.
class GitDiffScreen : public testing::AppFixture {
 protected:
  // The theme mode is set through a free function and outlives a single test, so it is fixed here
  // and put back in TearDown.
  void SetUp() override {
    testing::AppFixture::SetUp();
    theme::set_theme_mode(theme::ThemeMode::Light);
    repo.write("src/lib.rs", numbered_lines(40, "line"));
    repo.write("notes.txt", "first\n");
    repo.commit("first commit", "2024-03-01T10:00:00+0000");
    repo.write("notes.txt", "first\nsecond\n");
    repo.commit("add a note", "2024-03-02T10:00:00+0000");
    std::string edited = numbered_lines(40, "line");
    edited.replace(edited.find("line 20\n"), 8, "changed 20\nadded 20b\n");
    repo.write("src/lib.rs", edited);
  }
  void TearDown() override { theme::set_theme_mode(theme::ThemeMode::Light); }

  // `diff` stands for a base revision given on the command line; without it a test opens the
  // screen itself with show_git_diff.
  void launch(float width, std::optional<std::string> diff = {}, float height = 800) {
    Settings settings;
    settings.window.width = width;
    settings.window.height = height;
    launch_request(first_open_request({.path = {}, .line = {}, .diff = std::move(diff)}, repo.path()), settings);
  }
  // A primary press on one body row, moves over others with the button held, and the release.
  void drag_rows(const std::vector<ui::ElementId>& over) {
    // front() and back() below need at least one row.
    ASSERT_FALSE(over.empty());
    ui::Point start = ui::center_of(window(), over.front());
    window().dispatch_mouse(ui::MouseDownEvent{start, ui::MouseButton::Primary, 1, {}});
    // The first move lands on the pressed row itself, so a list of one row is a press, a move in
    // place and a release.
    for (const auto& id : over)
      ui::simulate_mouse_move(window(), ui::center_of(window(), id), ui::MouseButton::Primary);
    // Looked up again after the moves, in case they made the screen lay out anew.
    ui::Point end = ui::center_of(window(), over.back());
    window().dispatch_mouse(ui::MouseUpEvent{end, ui::MouseButton::Primary, 1, {}});
    idle();
  }
  // Rows `from` to `to`, either way.
  std::vector<ui::ElementId> rows(DiffSide side, uint64_t from, uint64_t to) {
    std::vector<ui::ElementId> ids;
    // The end test comes after the push, so `to` is included and counting down to 0 stops before
    // the unsigned index would wrap. From 7 to 3 gives 7, 6, 5, 4, 3.
    for (uint64_t i = from;; i = from < to ? i + 1 : i - 1) {
      ids.push_back(diff_row_id(i, side));
      if (i == to) break;
    }
    return ids;
  }
  // Compares whole drawn texts. A diff line must therefore be given with its sign, as in "+third",
  // and a file's text without one does not match.
  bool drew(std::string_view text) {
    return std::ranges::any_of(root().window()->drawn_texts(), [&](const ui::DrawnText& t) { return t.text == text; });
  }
  void shot(const std::string& name) {
    // A failed capture ends this helper, but the calling test goes on.
    auto image = ui::screenshot(app, *root().window());
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(ui::write_png(std::filesystem::current_path() / name, *image));
  }

  void expect_long_diff_end_reachable(float width, float height);

  testing::GitRepo repo;
};

TEST_F(GitDiffScreen, WorkingTreeUnifiedAndSplitWithBothLineNumbers) {
  launch(1200);
  root().show_git_diff();
  idle();
  ASSERT_EQ(root().view_mode, ViewMode::GitDiff);
  ASSERT_EQ(root().diff_files.size(), 1u);
  EXPECT_EQ(root().diff_files[0].path, "src/lib.rs");
  EXPECT_TRUE(drew("Working Tree"));
  // The two titles of the uncommitted state; a commit or a comparison puts its own title here.
  EXPECT_TRUE(drew("uncommitted changes"));
  EXPECT_TRUE(drew("-line 20"));
  EXPECT_TRUE(drew("+changed 20"));
  EXPECT_TRUE(drew("21"));  // the new number of "added 20b"

  // Switching the layout changes how the loaded rows are drawn: the same added line is found
  // again, now in the right half.
  root().toggle_diff_layout();
  idle();
  EXPECT_TRUE(root().diff_split);
  EXPECT_TRUE(drew("+added 20b"));
}

TEST_F(GitDiffScreen, HistoryStepsBothWaysAndABaseRevision) {
  launch(1200);
  root().show_git_diff();
  idle();
  // History lists the newest commit first, so 0 is "add a note" and 1 the first commit. An empty
  // selection stands for the working tree.
  ASSERT_EQ(root().commit_history.size(), 2u);
  root().step_diff_history(true);
  idle();
  ASSERT_EQ(root().history_selection, std::optional<uint64_t>(0));
  ASSERT_EQ(root().diff_files.size(), 1u);
  EXPECT_EQ(root().diff_files[0].path, "notes.txt");
  EXPECT_TRUE(drew(root().commit_history[0].commit.short_id + "  add a note"));
  // Two steps from 0: the first reaches 1 and the second has nowhere to go, so the selection stays
  // at 1.
  root().step_diff_history(true);
  root().step_diff_history(true);  // the oldest commit: nothing more
  idle();
  EXPECT_EQ(root().history_selection, std::optional<uint64_t>(1));
  EXPECT_EQ(root().diff_files.size(), 2u);  // the root commit adds both files
  // The way back goes from 1 to 0 and then to the working tree.
  root().step_diff_history(false);
  root().step_diff_history(false);
  idle();
  EXPECT_EQ(root().history_selection, std::nullopt);
  EXPECT_TRUE(drew("Working Tree"));

  // The base is set directly, so the test asks for the load and the redraw itself. Entry 1 is the
  // first commit, which makes both the committed note and the uncommitted edit count as changes.
  root().diff_base = root().commit_history[1].commit_id;
  root().load_git_diff();
  root().redraw();
  idle();
  EXPECT_EQ(root().diff_files.size(), 2u);  // the note committed since the base is listed too
}

// Both layouts in both themes, wide and narrow, with picked rows; the screenshots are for people
// to look at, the checks that every row's text still shows.
TEST_F(GitDiffScreen, BothLayoutsInBothThemesWideAndNarrow) {
  // With a new file and a deleted one the list holds three kinds of change. Paths are sorted, so
  // docs/guide.md, notes.txt and src/lib.rs have the indices 0, 1 and 2.
  repo.write("docs/guide.md", "# Guide\n\nRead me first.\n");
  std::filesystem::remove(repo / "notes.txt");
  launch(1200);
  root().show_git_diff();
  idle();
  ASSERT_EQ(root().diff_files.size(), 3u);
  // The texts checked below come from src/lib.rs, so it has to be the selected file.
  root().select_diff_file(2);
  idle();
  for (float width : {1200.0f, 720.0f}) {
    window().resize({width, 800});
    for (bool dark : {false, true}) {
      theme::set_theme_mode(dark ? theme::ThemeMode::Dark : theme::ThemeMode::Light);
      for (bool split : {false, true}) {
        // The layout carries over from the previous round of the outer loops, so it is switched
        // only when it differs.
        if (root().diff_split != split) root().toggle_diff_layout();
        idle();
        root().press_diff_row(2, split ? DiffSide::New : DiffSide::Unified);
        root().drag_over_diff_row(5, split ? DiffSide::New : DiffSide::Unified);
        idle();
        const std::string name = std::string("vyr_git_diff_") + (split ? "split" : "unified") + "_" +
                                 (dark ? "dark" : "light") + "_" + std::to_string(static_cast<int>(width)) + ".png";
        SCOPED_TRACE(name);
        // The hunk header is drawn without a sign, while the context line below keeps its leading
        // space, in both layouts.
        EXPECT_TRUE(drew("@@ -17,7 +17,8 @@"));
        EXPECT_TRUE(drew(" line 19"));
        shot(name);
      }
    }
  }
}

// A changed SQL comment shows as a removed "-- " row and an added one, numbered by their lines, in
// both layouts and both themes (the screenshots are for people to look at).
TEST_F(GitDiffScreen, AChangedSqlCommentShowsItsRemovedAndAddedRows) {
  repo.write("queries.sql", "-- count the users\nselect count(*)\nfrom users;\n");
  // This commit takes in the fixture's edit of src/lib.rs as well, which leaves queries.sql as the
  // one changed file.
  repo.commit("queries and the edit of lib.rs", "2024-03-03T10:00:00+0000");
  repo.write("queries.sql", "-- count the active users\nselect count(*)\nfrom users\nwhere active;\n");
  launch(1200);
  root().show_git_diff();
  idle();
  ASSERT_EQ(root().diff_files.size(), 1u);
  ASSERT_EQ(root().diff_files[0].path, "queries.sql");
  for (bool dark : {false, true}) {
    theme::set_theme_mode(dark ? theme::ThemeMode::Dark : theme::ThemeMode::Light);
    for (bool split : {false, true}) {
      if (root().diff_split != split) root().toggle_diff_layout();
      idle();
      const std::string name =
          std::string("vyr_git_sql_comment_") + (split ? "split" : "unified") + "_" + (dark ? "dark" : "light") + ".png";
      SCOPED_TRACE(name);
      // The removal sign before a text that itself starts with "--" gives three dashes, the same
      // start as a file header in a unified diff. The row must still be read as a removed line.
      EXPECT_TRUE(drew("--- count the users"));
      EXPECT_TRUE(drew("+-- count the active users"));
      // The old last line loses its semicolon and a new one follows, so the hunk has changed rows
      // at its end too.
      EXPECT_TRUE(drew("+where active;"));
      shot(name);
    }
  }
}

// Rows of the working tree's one hunk: 0 its header, 1-3 "line 17" to "line 19", 4 "-line 20",
// 5 "+changed 20", 6 "+added 20b", 7 "line 21".
TEST_F(GitDiffScreen, DraggedRowsCopyTheTextsTheirColumnShows) {
  launch(1200);
  root().show_git_diff();
  idle();
  // The drag starts on the hunk header, which the copied text leaves out. The other rows are
  // copied without their signs, the removed and the added one alike.
  drag_rows(rows(DiffSide::Unified, 0, 5));
  EXPECT_EQ(root().diff_press.side, DiffSide::None);  // the release ended the drag
  press("cmd-c");
  EXPECT_EQ(app.read_clipboard(), "line 17\nline 18\nline 19\nline 20\nchanged 20");

  press("tab");
  ASSERT_TRUE(root().diff_split);
  EXPECT_EQ(root().diff_selection.head.side, DiffSide::None);  // the layout switch dropped the rows
  std::vector<ui::ElementId> over = rows(DiffSide::New, 3, 6);
  over.push_back(diff_row_id(7, DiffSide::Old));  // the other column does not extend it
  drag_rows(over);
  press("cmd-c");
  EXPECT_EQ(app.read_clipboard(), "line 19\nchanged 20\nadded 20b");
  drag_rows(rows(DiffSide::Old, 7, 3));  // upwards, in the old column
  press("cmd-c");
  // The copy runs from top to bottom although the drag went up. Rows 5 and 6 are additions and
  // give nothing in the old column.
  EXPECT_EQ(app.read_clipboard(), "line 19\nline 20\nline 21");

  // A known value shows whether the copy wrote to the clipboard at all; an empty pick must leave
  // it alone.
  app.write_clipboard("kept");
  drag_rows({diff_row_id(6, DiffSide::Old)});  // the empty old half of an added row
  press("cmd-c");
  EXPECT_EQ(app.read_clipboard(), "kept");
}

TEST_F(GitDiffScreen, KeysStepFilesHistoryAndLayout) {
  // A second changed file, sorted before src/lib.rs, gives the keys something to step between.
  repo.write("notes.txt", "first\nsecond\nthird\n");
  launch(1200);
  root().show_git_diff();
  idle();
  ASSERT_EQ(root().diff_files.size(), 2u);
  EXPECT_EQ(root().diff_file_index, 0u);
  EXPECT_TRUE(drew("+third"));
  // The second press has no further file and stays on the last one; "up up" checks the same at the
  // top.
  press("down down");
  EXPECT_EQ(root().diff_file_index, 1u);
  EXPECT_TRUE(drew("+changed 20"));
  EXPECT_FALSE(drew("+third"));
  press("up up");
  EXPECT_EQ(root().diff_file_index, 0u);
  // A key and the history selection expected after it; the steps build on each other.
  struct Step {
    const char* key;
    std::optional<uint64_t> selection;
  };
  // "]" and "right" go to older commits, "[" and "left" to newer ones. The repeated entries press
  // once more at each end, where the selection must stay as it is.
  const Step steps[] = {{"]", 0}, {"right", 1}, {"right", 1}, {"[", 0}, {"left", std::nullopt}, {"left", std::nullopt}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    press(step.key);
    EXPECT_EQ(root().history_selection, step.selection);
  }
  press("tab");
  EXPECT_TRUE(root().diff_split);
  press("tab");
  EXPECT_FALSE(root().diff_split);
}

TEST_F(GitDiffScreen, ALongFileListBuildsTheRowsInViewAndFollowsTheKeys) {
  // Starting at 1000 gives each name four digits, so sorting by path is also sorting by number.
  // With src/lib.rs there are 301 files.
  for (int i = 0; i < 300; ++i) repo.write("many/f" + std::to_string(1000 + i) + ".txt", "x\n");
  launch(1200);
  root().show_git_diff();
  idle();
  ASSERT_EQ(root().diff_files.size(), 301u);
  EXPECT_TRUE(window().bounds_of(ui::ElementId("git-diff-file", 0)));
  // Row 200 would start 200 × 22 = 4400 px down, far below an 800 px window, so no element is
  // built for it.
  EXPECT_FALSE(window().bounds_of(ui::ElementId("git-diff-file", 200)));
  auto row_id = [](size_t i) { return ui::ElementId("git-diff-file", i); };
  // A scroll down is a negative offset. 2000 px is 90.9 rows, so the view starts part way into a
  // row.
  ui::simulate_wheel(window(), ui::center_of(window(), "git-diff-file-rows"),
                     {ui::ScrollDelta::Unit::Pixels, {0, -2000}});
  idle();
  EXPECT_FLOAT_EQ(root().diff_file_scroll.offset().y, -2000);
  testing::expect_rows_fill_the_view(window(), root().diff_file_scroll, "git-diff-file-rows", row_id, 301, 0,
                                     kDiffFileRowHeight);
  // The selection starts at 0, so 200 presses end on file 200, which was out of view before.
  for (int i = 0; i < 200; ++i) ui::simulate_keystrokes(window(), "down");
  idle();
  ASSERT_EQ(root().diff_file_index, 200u);
  auto list = window().bounds_of("git-diff-file-rows");
  auto row = window().bounds_of(ui::ElementId("git-diff-file", 200));
  ASSERT_TRUE(list && row);
  // The selected row must lie wholly inside the list, with neither its top nor its bottom cut off.
  EXPECT_GE(row->origin.y, list->origin.y);
  EXPECT_LE(row->origin.y + row->size.height, list->origin.y + list->size.height);
  EXPECT_FALSE(window().bounds_of(ui::ElementId("git-diff-file", 0)));
}

TEST_F(GitDiffScreen, AWindowThatGrowsWithThePointerOutsideShowsTheFilesItsListNowHolds) {
  // 101 files of 22 px need 2222 px, more than the larger window below, so the list has rows to
  // fill any space it gains.
  for (int i = 0; i < 100; ++i) repo.write("many/f" + std::to_string(1000 + i) + ".txt", "x\n");
  Settings settings;
  settings.window.width = 700;
  settings.window.height = 450;
  launch_request(first_open_request({}, repo.path()), settings);
  root().show_git_diff();
  idle();
  ASSERT_EQ(root().diff_files.size(), 101u);
  auto row_id = [](size_t i) { return ui::ElementId("git-diff-file", i); };
  window().resize({1500, 950});  // one frame, and no pointer to ask for another
  idle();
  // Shows that the list has really grown beyond the old window's 450 px before its rows are
  // checked.
  ASSERT_GT(window().bounds_of("git-diff-file-rows")->size.height, 700);
  testing::expect_rows_fill_the_view(window(), root().diff_file_scroll, "git-diff-file-rows", row_id, 101, 0,
                                     kDiffFileRowHeight);
}

TEST_F(GitDiffScreen, TheWheelScrollsALongDiffAndStopsAtItsEnd) {
  // The file is untracked, so all its 100 lines count as added, after one hunk header.
  repo.write("long.txt", numbered_lines(100, "row"));
  launch(1200);
  root().show_git_diff();
  idle();
  ASSERT_EQ(root().diff_files[0].path, "long.txt");
  // Taken once and used again for the later wheel events; the window keeps its size throughout.
  const ui::Point body = ui::center_of(window(), "git-diff-body");
  ui::simulate_wheel(window(), body, {ui::ScrollDelta::Unit::Lines, {0, -3}});
  idle();
  EXPECT_EQ(root().diff_first_row, 3u);
  EXPECT_TRUE(drew("+row 3"));  // row 3 is the file's line 3: the header is row 0
  EXPECT_FALSE(drew("+row 2"));
  // Far more lines than the diff has, so the scroll must stop at the end with the last row drawn.
  ui::simulate_wheel(window(), body, {ui::ScrollDelta::Unit::Lines, {0, -500}});
  idle();
  EXPECT_GT(root().diff_first_row, 3u);
  // The scroll position in pixels must sit on a whole row of 18 px; it may not run on past the
  // end, or scrolling back would seem stuck at first.
  EXPECT_EQ(root().diff_scroll_y, static_cast<float>(root().diff_first_row) * 18.0f);
  EXPECT_TRUE(drew("+row 100"));
  ui::simulate_wheel(window(), body, {ui::ScrollDelta::Unit::Pixels, {0, 10000}});
  idle();
  EXPECT_EQ(root().diff_first_row, 0u);

  press("down");  // src/lib.rs: a diff of 12 lines
  // This diff fits in the body, so diff_last_first_row gives 0 and the wheel must not move it.
  ui::simulate_wheel(window(), body, {ui::ScrollDelta::Unit::Lines, {0, -3}});
  idle();
  EXPECT_EQ(root().diff_scroll_y, 0.0f);
}

// However high the body, the wheel reaches the last row and the line counting the rows below
// stays in view; in both layouts.
void GitDiffScreen::expect_long_diff_end_reachable(float width, float height) {
  repo.write("long.txt", numbered_lines(120, "row"));
  launch(width, {}, height);
  root().show_git_diff();
  idle();
  ASSERT_EQ(root().diff_files[0].path, "long.txt");
  // The hunk header is row 0 and the 120 added lines follow, so the last row is 120.
  const uint64_t last = root().diff_rows_memo.rows(0, root().diff_files[0]).size() - 1;
  auto body = window().bounds_of("git-diff-body");
  ASSERT_TRUE(body);
  // An element that was not built has no bounds and counts as outside the body.
  auto in_body = [&](const ui::ElementId& id) {
    auto shown = window().bounds_of(id);
    return shown && shown->top() >= body->top() && shown->bottom() <= body->bottom();
  };
  for (bool split : {false, true}) {
    // State is set directly and the scroll put back to 0, so the second layout does not start at
    // the end the first one reached.
    root().diff_split = split;
    root().diff_scroll_y = 0;
    root().diff_first_row = 0;
    root().redraw();
    idle();
    EXPECT_TRUE(in_body("git-diff-more")) << "split " << split;
    ui::simulate_wheel(window(), ui::center_of(window(), "git-diff-body"), {ui::ScrollDelta::Unit::Lines, {0, -500}});
    idle();
    // The file's lines are all additions, so in the split layout their text is in the new column.
    EXPECT_TRUE(in_body(diff_row_id(last, split ? DiffSide::New : DiffSide::Unified))) << "split " << split;
    // At the end no rows remain below, so the counting line must be gone and its places given back
    // to rows.
    EXPECT_FALSE(window().bounds_of("git-diff-more")) << "split " << split;
  }
}

// The heights of the two windows lie on either side of the 792 px that kDiffRowWindow rows would
// take (44 × 18).
TEST_F(GitDiffScreen, TheEndOfALongDiffIsReachableInASmallWindow) { expect_long_diff_end_reachable(900, 600); }

TEST_F(GitDiffScreen, TheEndOfALongDiffIsReachableInALargeWindow) { expect_long_diff_end_reachable(1600, 1000); }

// The work tree's files follow a rescan, and the history follows HEAD when a commit is made
// elsewhere, the commit shown staying shown.
TEST_F(GitDiffScreen, ARescanReloadsTheWorkTreeAndACommitElsewhereTheHistory) {
  launch(1200);
  root().show_git_diff();
  idle();
  ASSERT_EQ(root().diff_files.size(), 1u);
  repo.write("notes.txt", "first\nsecond\nthird\n");
  repo.write("fresh.txt", "fresh\n");
  root().rescan_workspace_task(repo.path());
  idle();
  std::vector<std::string> paths;
  for (const DiffFile& file : root().diff_files) paths.push_back(file.path);
  // Untracked files are listed with the changed ones, sorted by path.
  EXPECT_EQ(paths, (std::vector<std::string>{"fresh.txt", "notes.txt", "src/lib.rs"}));

  root().step_diff_history(true);
  idle();
  ASSERT_EQ(root().history_selection, std::optional<uint64_t>(0));
  const std::string shown = root().commit_history[0].commit_id;
  // The new commit takes in all three changed files and goes to the front of the history, which
  // moves the shown commit from 0 to 1.
  const std::string made = repo.commit("made elsewhere", "2024-03-03T10:00:00+0000");
  root().refresh_git_status();
  idle();
  ASSERT_EQ(root().commit_history.size(), 3u);
  EXPECT_EQ(root().commit_history[0].commit_id, made);
  EXPECT_EQ(root().history_selection, std::optional<uint64_t>(1));
  // The new commit has three files, so a single one means the screen did not jump to it.
  EXPECT_EQ(root().diff_files.size(), 1u);  // still the commit's own file
}

TEST_F(GitDiffScreen, ABaseFromTheCommandLineOpensTheScreen) {
  // rev-list prints the root commit's id and a newline; the 40 chars kept are the id itself.
  const std::string first = repo.git({"rev-list", "--max-parents=0", "HEAD"}).substr(0, 40);
  launch(1200, first);
  ASSERT_EQ(root().view_mode, ViewMode::GitDiff);
  EXPECT_EQ(root().commit_history.size(), 2u);
  // The note committed since the base and the uncommitted edit of src/lib.rs.
  ASSERT_EQ(root().diff_files.size(), 2u);
  EXPECT_EQ(root().diff_files[0].path, "notes.txt");  // committed since the base
  EXPECT_TRUE(drew("changes against " + first));
}

TEST_F(GitDiffScreen, ABadBaseFromTheCommandLineShowsGitsError) {
  launch(1200, "no-such-rev");
  ASSERT_EQ(root().view_mode, ViewMode::GitDiff);
  ASSERT_TRUE(root().diff_error);
  EXPECT_NE(root().diff_error->find("no-such-rev"), std::string::npos) << *root().diff_error;
  // Both panes report the error: this text is in the file list, the next ones in the body.
  EXPECT_TRUE(drew("diff unavailable"));
  EXPECT_TRUE(drew("Git diff unavailable: " + *root().diff_error));
  EXPECT_TRUE(drew("Retry"));
  // "Retry" is a framed button under the message's first char, not loose text beside it.
  const auto& texts = window().drawn_texts();
  auto message = std::ranges::find(texts, "Git diff unavailable: " + *root().diff_error, &ui::DrawnText::text);
  auto retry = window().bounds_of("git-diff-retry");
  ASSERT_TRUE(message != texts.end() && retry);
  // The button's left margin equals the message's padding, 12 px each; a change to one has to be
  // made to the other.
  EXPECT_FLOAT_EQ(retry->left(), message->bounds.left());
  EXPECT_GE(retry->top(), message->bounds.bottom());
  // Looks through the painted scene for a quad with the button's exact bounds, a border and
  // rounded corners.
  EXPECT_TRUE(std::ranges::any_of(window().scene().primitives, [&](const ui::Primitive& p) {
    const auto* quad = std::get_if<ui::Quad>(&p);
    return quad != nullptr && quad->bounds == *retry && quad->border_widths.top > 0 && quad->radii.top_left > 0;
  })) << "a frame around the button";
  shot("vyr_diff_retry.png");
}

TEST_F(GitDiffScreen, ABranchSinceItsMergeBaseWithARenameAndABinaryFile) {
  repo.git({"checkout", "-q", "-b", "feature"});
  repo.git({"mv", "notes.txt", "docs.txt"});
  // Most of the old text stays, so git still sees the moved file as a rename, with one added line.
  repo.write("docs.txt", "first\nsecond\nthird\n");
  // The explicit length keeps the bytes after the embedded NUL, and a NUL byte makes git treat the
  // file as binary.
  repo.write("logo.bin", std::string("\x89PNG\0\x01\x02", 8));
  repo.commit("rename and a logo");  // with the edit of src/lib.rs the fixture made
  repo.git({"checkout", "-q", "main"});
  // An untracked file on main: it is the working tree's one change and must not turn up in the
  // branch comparison.
  repo.write("scratch.txt", "not the branch's\n");
  launch(1200);
  // The working tree's files come from the background too, as does the history to step through.
  root().show_git_diff();
  EXPECT_EQ(root().diff_loading, "Loading diff…");
  // Draws a frame before idle() lets the background work finish, so the loading state can be seen.
  root().window()->draw();
  EXPECT_TRUE(drew("Loading diff…"));
  EXPECT_FALSE(drew("diff unavailable")) << "loading is no error";
  EXPECT_FALSE(drew("Retry"));
  EXPECT_TRUE(root().commit_history.empty());
  idle();
  ASSERT_EQ(root().diff_files.size(), 1u);
  EXPECT_EQ(root().commit_history.size(), 2u);
  root().branch_comparison =
      BranchComparison{.base_ref = "main", .target_ref = "feature", .base_label = "main", .target_label = "feature"};
  root().load_git_diff();
  // The working tree's files give way at once; the comparison's come from the background.
  EXPECT_TRUE(root().diff_files.empty());
  EXPECT_EQ(root().diff_loading, "Loading branch diff…");
  idle();
  ASSERT_FALSE(root().diff_error) << *root().diff_error;
  EXPECT_FALSE(root().diff_loading);
  // The renamed docs.txt, the binary logo.bin and the edited src/lib.rs, all from the feature
  // branch.
  ASSERT_EQ(root().diff_files.size(), 3u);
  EXPECT_EQ(root().diff_files[0].path, "docs.txt");
  EXPECT_EQ(root().diff_files[0].status, FileStatus::Renamed);
  EXPECT_TRUE(drew("feature  vs main (merge-base)"));
  EXPECT_TRUE(drew("+third"));
  press("down");
  EXPECT_TRUE(root().diff_files[1].binary);
  EXPECT_TRUE(drew("binary file changed"));

  // A reload keeps the comparison's files shown; history keys replace it while it is still
  // loading, and its late result is dropped.
  root().load_git_diff();
  EXPECT_EQ(root().diff_files.size(), 3u);
  EXPECT_FALSE(root().diff_error);
  // Pressed before the reload is given time to finish. The single file checked at the end belongs
  // to the newest commit on main, so the comparison's three files did not overwrite it.
  press("]");
  EXPECT_FALSE(root().branch_comparison);
  EXPECT_EQ(root().history_selection, std::optional<uint64_t>(0));
  ASSERT_EQ(root().diff_files.size(), 1u);
  EXPECT_EQ(root().diff_files[0].path, "notes.txt");
}

TEST_F(GitDiffScreen, ASecondaryPressOnAFileRowOpensTheExplorerMenuForIt) {
  launch(1200);
  root().show_git_diff();
  idle();
  // The row opens the menu on the press itself, and its click handler ignores the secondary
  // button.
  ui::simulate_click(window(), ui::center_of(window(), ui::ElementId("git-diff-file", 0)), ui::MouseButton::Secondary);
  idle();
  ASSERT_TRUE(root().context_menu);
  auto* menu = std::get_if<ExplorerContextMenu>(&*root().context_menu);
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->path, "src/lib.rs");
  EXPECT_EQ(root().diff_file_index, 0u);
  EXPECT_TRUE(drew("Copy Path"));
}

}  // namespace
}  // namespace vyr
