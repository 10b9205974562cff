// The git diff screen on a real repository: its sources, history steps and both layouts.

#include <gtest/gtest.h>

#include <algorithm>

#include "app_root/app_root.hpp"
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

class GitDiffScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    pending_open_urls().take_all();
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

  void launch(float width) {
    Settings settings;
    settings.window.width = width;
    settings.window.height = 800;
    OpenRequest request = first_open_request({.path = {}, .line = {}, .diff = {}}, repo.path());
    app.on_launch(
        [request, settings](ui::App& a) { finish_launching(a, request, std::make_shared<Settings>(settings)); });
    app.launch();
    idle();
  }
  void idle() { platform.run_until_idle(app); }
  AppRoot& root() { return *first_app_root(app); }
  bool drew(std::string_view text) {
    return std::ranges::any_of(root().window()->drawn_texts(), [&](const ui::DrawnText& t) { return t.text == text; });
  }
  void shot(const std::string& name) {
    auto image = ui::screenshot(app, *root().window());
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(ui::write_png(std::filesystem::current_path() / name, *image));
  }

  testing::GitRepo repo;
  ui::HeadlessPlatform platform;
  ui::App app{platform};
};

TEST_F(GitDiffScreen, WorkingTreeUnifiedAndSplitWithBothLineNumbers) {
  launch(1200);
  root().show_git_diff();
  idle();
  ASSERT_EQ(root().view_mode, ViewMode::GitDiff);
  ASSERT_EQ(root().diff_files.size(), 1u);
  EXPECT_EQ(root().diff_files[0].path, "src/lib.rs");
  EXPECT_TRUE(drew("Working Tree"));
  EXPECT_TRUE(drew("uncommitted changes"));
  EXPECT_TRUE(drew("-line 20"));
  EXPECT_TRUE(drew("+changed 20"));
  EXPECT_TRUE(drew("21"));  // the new number of "added 20b"
  shot("vyr_git_diff_unified_light.png");

  root().toggle_diff_layout();
  idle();
  EXPECT_TRUE(root().diff_split);
  EXPECT_TRUE(drew("+added 20b"));
  shot("vyr_git_diff_split_light.png");
  root().toggle_theme();
  idle();
  shot("vyr_git_diff_split_dark.png");
}

TEST_F(GitDiffScreen, HistoryStepsBothWaysAndABaseRevision) {
  launch(1200);
  root().show_git_diff();
  idle();
  ASSERT_EQ(root().commit_history.size(), 2u);
  root().step_diff_history(true);
  idle();
  ASSERT_EQ(root().history_selection, std::optional<uint64_t>(0));
  ASSERT_EQ(root().diff_files.size(), 1u);
  EXPECT_EQ(root().diff_files[0].path, "notes.txt");
  EXPECT_TRUE(drew(root().commit_history[0].commit.short_id + "  add a note"));
  root().step_diff_history(true);
  root().step_diff_history(true);  // the oldest commit: nothing more
  idle();
  EXPECT_EQ(root().history_selection, std::optional<uint64_t>(1));
  EXPECT_EQ(root().diff_files.size(), 2u);  // the root commit adds both files
  root().step_diff_history(false);
  root().step_diff_history(false);
  idle();
  EXPECT_EQ(root().history_selection, std::nullopt);
  EXPECT_TRUE(drew("Working Tree"));

  root().diff_base = root().commit_history[1].commit_id;
  root().load_git_diff();
  root().redraw();
  idle();
  EXPECT_EQ(root().diff_files.size(), 2u);  // the note committed since the base is listed too
}

TEST_F(GitDiffScreen, NarrowWindowInTheDarkTheme) {
  launch(700);
  root().toggle_theme();
  root().show_git_diff();
  idle();
  EXPECT_TRUE(drew("+changed 20"));
  shot("vyr_git_diff_unified_narrow_dark.png");
}

}  // namespace
}  // namespace vyr
