// The window's git on a real repository: the status read in the background, the active file's
// marks and blame, inline blame from its key and its status-bar item, and the status following
// the repository when another program changes it.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "app_root/command_table.hpp"
#include "app_root/tests/app_fixture.hpp"
#include "base/testing/deadline.hpp"
#include "git/line_marks.hpp"
#include "git/status.hpp"
#include "git/tests/git_repo.hpp"
#include "main/bundled_fonts.hpp"
#include "theme/palette.hpp"
#include "theme/theme_mode.hpp"
#include "ui/render/png_writer.hpp"

namespace vyr {
namespace {

using namespace std::chrono_literals;
using enum FileStatus;

class GitLive : public testing::AppFixture {
 protected:
  void SetUp() override {
    testing::AppFixture::SetUp();
    repo.write("a.txt", "one\ntwo\nthree\nfour\nfive\n");
    repo.write("b.txt", "b\n");
    repo.commit("start");
    repo.write("a.txt", "one\nTWO\nthree\nfour\nfive\nsix\n");
    repo.write("c.txt", "new\nfile\n");
  }
  // Runs the workspace loop on the virtual clock while the watcher catches up in real time.
  bool wait_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      platform.advance_clock(app, 500ms);
      idle();
      if (done()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  testing::GitRepo repo;
};

// Until the first status arrives the explorer says it is loading, not that there is no
// repository; a folder outside any repository says so once its status has been read.
TEST_F(GitLive, TheGitSectionShowsLoadingUntilTheFirstStatusArrives) {
  temp.write("plain/x.txt", "x\n");
  launch_on(temp / "plain");
  for (const auto& [folder, repository] : {std::pair{repo.path(), true}, std::pair{temp / "plain", false}}) {
    SCOPED_TRACE(folder.native());
    auto opened = open_workspace_window(app, root().settings, request_for_path(folder));
    auto drew = [&](std::string_view text) {
      return std::ranges::any_of(opened->window()->drawn_texts(),
                                 [&](const ui::DrawnText& t) { return t.text == text; });
    };
    app.run_pending();  // the first frame, drawn before the status is read
    EXPECT_TRUE(drew("loading git status…"));
    EXPECT_FALSE(drew("not a git repository"));
    idle();
    EXPECT_FALSE(drew("loading git status…"));
    EXPECT_EQ(drew("not a git repository"), !repository);
  }
}

TEST_F(GitLive, StatusMarksAndBlameOfTheActiveFile) {
  launch_on(repo.path(), std::filesystem::path("a.txt"));
  ASSERT_TRUE(root().git_status);
  EXPECT_EQ(root().git_status->branch, "main");
  EXPECT_EQ(root().git_status->files, (PathStatusMap{{"a.txt", Modified}, {"c.txt", Added}}));
  EXPECT_EQ(root().git_added, 4u);
  EXPECT_EQ(root().git_removed, 1u);
  EXPECT_FALSE(root().git_ahead_behind);
  EXPECT_GE(root().git_generation, 1u);
  EXPECT_EQ(root().line_marks, (LineMarks{{2, LineMark::Modified}, {6, LineMark::Added}}));
  EXPECT_TRUE(root().blame_lines.empty());

  press("cmd-alt-b");
  ASSERT_TRUE(root().inline_blame);
  ASSERT_EQ(root().blame_lines.size(), 5u);  // HEAD's five lines
  for (const BlameLine& line : root().blame_lines) EXPECT_EQ(line.commit_id, repo.head());
  EXPECT_EQ(root().blame_lines[4].line, 5u);
  EXPECT_EQ(root().blame_lines[0].commit.summary, "start");

  root().view_mode = ViewMode::Full;
  root().redraw();
  idle();
  ui::simulate_click(window(), ui::center_of(window(), "status-bar-git-blame"));
  idle();
  EXPECT_FALSE(root().inline_blame);
  EXPECT_TRUE(root().blame_lines.empty());

  // A save reads the status again: the file now equals HEAD but for one line.
  root().active_buffer_mut().edit(4, 7, "two");
  press("cmd-s");
  EXPECT_EQ(root().git_added, 3u);  // "six" and c.txt's two lines
  EXPECT_EQ(root().git_removed, 0u);
  EXPECT_EQ(root().line_marks, (LineMarks{{6, LineMark::Added}}));
}

TEST_F(GitLive, AStatusReadForAnEarlierWorkspaceIsDropped) {
  launch_on(repo.path(), std::filesystem::path("a.txt"));
  ASSERT_TRUE(root().git_status);
  root().refresh_git_status();
  // The home folder is protected: it runs no git, so only a stale result could set a status.
  root().replace_workspace(temp.path(), std::nullopt);
  idle();
  EXPECT_FALSE(root().git_status);
  EXPECT_EQ(root().git_added, 0u);
}

TEST_F(GitLive, ACommitMadeByAnotherProgramShows) {
  launch_on(repo.path(), std::filesystem::path("a.txt"));
  ASSERT_TRUE(root().git_status);
  ASSERT_TRUE(root().watcher);
  repo.git({"add", "-A"});
  repo.commit("from a terminal");
  EXPECT_TRUE(wait_until([&] { return root().git_status && root().git_status->files.empty(); }));
  EXPECT_TRUE(wait_until([&] { return root().line_marks.empty(); }));
  EXPECT_EQ(root().git_added, 0u);
}

// The repository's folder lies outside a workspace made of one of its sub-folders, and a commit
// changes nothing inside the workspace: the repository's folder is watched on its own.
TEST_F(GitLive, ACommitMadeByAnotherProgramShowsInASubFolderWorkspace) {
  repo.write("sub/d.txt", "d\n");
  launch_on(repo / "sub", std::filesystem::path("d.txt"));
  ASSERT_TRUE(root().git_status);
  ASSERT_TRUE(root().watcher);
  EXPECT_EQ(root().git_status->files.at("sub/d.txt"), Added);
  repo.git({"add", "-A"});
  repo.commit("from a terminal");
  EXPECT_TRUE(wait_until([&] { return root().git_status && root().git_status->files.empty(); }));
}

// A file of a clone inside the workspace's repository (which does not track it) is marked and
// blamed against the clone's commits.
TEST_F(GitLive, AFileOfANestedCloneIsMarkedAndBlamedByItsOwnRepository) {
  testing::GitRepo inner;
  inner.write("m.txt", "alpha\nbeta\ngamma\n");
  inner.commit("inner start");
  repo.git({"clone", "-q", inner.path().string(), "mod"});
  repo.write("mod/m.txt", "alpha\nBETA\ngamma\n");
  launch_on(repo.path(), std::filesystem::path("mod/m.txt"));
  EXPECT_EQ(root().line_marks, (LineMarks{{2, LineMark::Modified}}));
  press("cmd-alt-b");
  ASSERT_EQ(root().blame_lines.size(), 3u);
  for (const BlameLine& line : root().blame_lines) EXPECT_EQ(line.commit_id, inner.head());
}

// A name that is not UTF-8 is listed, counted and opened by its bytes; only its text is drawn
// with a replacement character.
TEST_F(GitLive, AGitRowWhoseNameIsNotUtf8OpensItsFile) {
  const std::string name = "caf\xe9.txt";
  repo.write(name, "caf\xc3\xa9\n");
  launch_on(repo.path());
  ASSERT_TRUE(root().git_status);
  ASSERT_EQ(root().git_status->files, (PathStatusMap{{"a.txt", Modified}, {"c.txt", Added}, {name, Added}}));
  EXPECT_EQ(root().git_added, 5u);
  ui::simulate_click(window(), ui::center_of(window(), ui::ElementId("gitrow", 2)));
  idle();
  EXPECT_EQ(root().active_buffer().path(), repo / name);
  EXPECT_EQ(root().active_buffer().text(), "caf\xc3\xa9\n");
}

// In a workspace below the repository's top the git rows name the work tree's paths: a click
// opens the file, in the workspace or beside it, and the open file's row is drawn active.
TEST_F(GitLive, GitRowsOfASubFolderWorkspaceOpenTheirFilesAndMarkTheActiveOne) {
  repo.write("sub/in.txt", "in\n");
  repo.write("other/o.txt", "o\n");
  repo.commit("more");
  repo.write("sub/in.txt", "in 2\n");
  repo.write("other/o.txt", "o 2\n");
  launch_on(repo / "sub");
  root().view_mode = ViewMode::Full;
  ASSERT_TRUE(root().git_status);
  auto row_of = [&](const std::string& path) {
    const auto& files = root().git_status->files;
    auto found = files.find(path);
    EXPECT_NE(found, files.end()) << path;
    return ui::ElementId("gitrow", static_cast<uint64_t>(std::distance(files.begin(), found)));
  };
  auto row_is_active = [&](const ui::ElementId& row) {
    ui::simulate_mouse_move(window(), {1, 1});  // off the row, which would draw it hovered
    root().redraw();
    idle();
    auto image = ui::screenshot(app, window());
    auto bounds = window().bounds_of(row);
    if (!image || !bounds) return false;
    return image->at(static_cast<int>(bounds->right() - 3), static_cast<int>(bounds->top() + 3)) ==
           ui::to_rgba8(theme::color_selected());
  };
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"sub/in.txt", "in.txt"}, {"other/o.txt", (repo / "other/o.txt").string()}};
  for (const auto& [git_path, key] : rows) {
    const ui::ElementId row = row_of(git_path);
    ui::simulate_click(window(), ui::center_of(window(), row));
    idle();
    EXPECT_EQ(root().active_path(), key) << git_path;
    EXPECT_TRUE(row_is_active(row)) << git_path;
  }
  EXPECT_EQ(root().active_buffer().text(), "o 2\n");
}

TEST_F(GitLive, OutsideARepositoryTheGenerationStillGrows) {
  temp.write("plain/a.txt", "a\n");
  launch_on(temp / "plain", std::filesystem::path("a.txt"));
  EXPECT_FALSE(root().git_status);
  EXPECT_FALSE(root().git_ahead_behind);
  EXPECT_GE(root().git_generation, 1u);
  EXPECT_TRUE(root().line_marks.empty());
}

// The explorer's git section, the status bar's branch and counts, the gutter's marks and the
// inline blame, drawn from a real repository in both themes (the screenshots are kept for a look).
TEST_F(GitLive, TheRepositoryAsDrawnInBothThemes) {
  ASSERT_TRUE(register_bundled_fonts(app.text_system()).has_value());
  launch_on(repo.path(), std::filesystem::path("a.txt"));
  root().view_mode = ViewMode::Full;
  root().inline_blame = true;
  root().redraw();
  idle();
  ASSERT_EQ(root().blame_lines.size(), 5u);
  for (theme::ThemeMode mode : {theme::ThemeMode::Light, theme::ThemeMode::Dark}) {
    theme::set_theme_mode(mode);
    root().redraw();
    idle();
    auto image = ui::screenshot(app, window());
    ASSERT_TRUE(image);
    const bool dark = mode == theme::ThemeMode::Dark;
    EXPECT_TRUE(ui::write_png(std::filesystem::current_path() / (dark ? "git_dark.png" : "git_light.png"), *image));
    // The change mark is a 3 px bar 44 px into the row.
    auto mark = [&](uint64_t line) {
      ui::Bounds row = *window().bounds_of(ui::ElementId("coderow", line));
      return image->at(static_cast<int>(row.left() + 45), static_cast<int>(row.top() + row.size.height / 2));
    };
    EXPECT_EQ(mark(2), ui::to_rgba8(theme::color_yellow()));
    EXPECT_EQ(mark(6), ui::to_rgba8(theme::color_green()));
    EXPECT_NE(mark(3), ui::to_rgba8(theme::color_green()));
    for (std::string_view text : {"main", "+4", "−1", "+1", "~1", "-0", "M", "A", "a.txt", "c.txt"}) {
      EXPECT_TRUE(std::ranges::any_of(window().drawn_texts(), [&](const ui::DrawnText& t) { return t.text == text; }))
          << text;
    }
    EXPECT_TRUE(window().bounds_of(ui::ElementId("inline-blame-details", 1)));
  }
  theme::set_theme_mode(theme::ThemeMode::Light);
}

}  // namespace
}  // namespace vyr
