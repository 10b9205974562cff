// The branch picker in the window on a real repository: the listing with its counts, the preview
// of the selected branch as drawn, work for rows the user left dropped, and switching with its
// refusals and what follows it.

#include <gtest/gtest.h>

#include <algorithm>

#include "app_root/command_table.hpp"
#include "app_root/tests/app_fixture.hpp"
#include "git/branch_switch.hpp"
#include "git/tests/git_repo.hpp"
#include "main/bundled_fonts.hpp"
#include "theme/theme_mode.hpp"
#include "ui/render/png_writer.hpp"

namespace vyr {
namespace {

// main (current), feature (two commits main lacks, one behind), old (one behind), and two
// remote branches with a remote HEAD, which is not listed.
class BranchPicker : public testing::AppFixture {
 protected:
  void SetUp() override {
    testing::AppFixture::SetUp();
    repo.write("a.txt", "one\ntwo\n");
    repo.write("gone.txt", "here\n");
    repo.commit("start", "2024-05-01T10:00:00+0000");
    repo.git({"branch", "old"});
    repo.git({"switch", "-q", "-c", "feature"});
    repo.write("a.txt", "one\nTWO\n");
    repo.write("new.txt", "new\n");
    std::filesystem::remove(repo / "gone.txt");
    repo.commit("feature one", "2024-05-02T10:00:00+0000");
    repo.write("new.txt", "new\nmore\n");
    repo.commit("feature two", "2024-05-02T11:00:00+0000");
    repo.git({"switch", "-q", "main"});
    repo.write("c.txt", "c\n");
    repo.commit("main moves", "2024-05-03T10:00:00+0000");
    repo.git({"branch", "-f", "old", "main~1"});
    repo.git({"update-ref", "refs/remotes/origin/main", "main"});
    repo.git({"update-ref", "refs/remotes/origin/feature", "feature"});
    repo.git({"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
  }

  // A window on the repository in the full layout, which draws the tabs and the status bar.
  void launch(std::string_view file) {
    launch_on(repo.path(), std::filesystem::path(file));
    root().view_mode = ViewMode::Full;
    root().redraw();
    idle();
  }
  void open_picker() {
    run_command(root(), "vyr::ShowBranches");
    idle();
    ASSERT_EQ(root().overlay_kind(), OverlayKind::BranchPicker);
  }
  std::vector<std::string> drawn() {
    window().draw();
    std::vector<std::string> texts;
    for (const ui::DrawnText& t : window().drawn_texts()) texts.push_back(t.text);
    return texts;
  }
  bool drew(std::string_view text) {
    return std::ranges::any_of(drawn(), [&](const std::string& t) { return t == text; });
  }
  bool drew_containing(std::string_view part) {
    return std::ranges::any_of(drawn(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
  }
  std::string current_branch() {
    std::string name = repo.git({"symbolic-ref", "--short", "HEAD"});
    return name.substr(0, name.find('\n'));
  }
  void select(std::string_view name) {
    auto it = std::ranges::find(root().branches, name, &Branch::name);
    ASSERT_NE(it, root().branches.end()) << name;
    ui::simulate_click(window(), ui::center_of(window(), {"branch", uint64_t(it - root().branches.begin())}));
    idle();
  }
  const BranchPreviewState& state() { return root().branch_preview; }

  testing::GitRepo repo;
};

TEST_F(BranchPicker, OpensFromTheStatusBarWithBranchesCountsAndTheCurrentBranchPreviewed) {
  launch("a.txt");
  ui::simulate_click(window(), ui::center_of(window(), "status-bar-git-summary"));
  idle();
  ASSERT_EQ(root().overlay_kind(), OverlayKind::BranchPicker);

  std::vector<std::string> names;
  for (const Branch& b : root().branches) names.push_back(b.name);
  EXPECT_EQ(names, (std::vector<std::string>{"main", "feature", "old", "origin/main", "origin/feature"}));
  for (std::string_view text : {"5 branches", "LOCAL", "REMOTE", "●", "main", "feature", "old", "origin/main",
                                "origin/feature", " ↑2 ↓1", " ↓1"})
    EXPECT_TRUE(drew(text)) << text;
  EXPECT_FALSE(drew("origin/HEAD"));
  EXPECT_EQ(state().branch_counts.at("refs/heads/feature"), (AheadBehind{.ahead = 2, .behind = 1}));
  EXPECT_EQ(state().branch_counts.at("refs/remotes/origin/feature"), (AheadBehind{.ahead = 2, .behind = 1}));
  EXPECT_EQ(state().branch_counts.at("refs/heads/old"), (AheadBehind{.ahead = 0, .behind = 1}));

  for (std::string_view text : {"Current branch", "COMMITS (0)", "FILES (0)  +0 -0", "Switch"})
    EXPECT_TRUE(drew(text)) << text;

  // The query filters by name; no match clears the preview and the Switch button.
  root().type_into_query("oldx");
  idle();
  EXPECT_TRUE(drew("0 branches"));
  EXPECT_FALSE(drew("Switch"));
  EXPECT_FALSE(state().selected_ref);
  root().edit_query_range(0, 4, "feat");
  idle();
  EXPECT_EQ(state().selected_ref, "refs/heads/feature");
  EXPECT_TRUE(drew("2 branches"));
  EXPECT_TRUE(drew("COMMITS (2)"));
}

TEST_F(BranchPicker, PreviewDrawsCommitsFilesConflictsAndTheSelectedFilesDiff) {
  repo.write("a.txt", "one\nlocal\n");  // uncommitted here, changed by feature
  repo.write("gone.txt", "here\n");
  launch("gone.txt");
  root().active_buffer_mut().edit(0, 0, "unsaved ");  // feature deletes it
  root().sync_tab_dirty();
  open_picker();
  press("down");
  ASSERT_EQ(state().selected_ref, "refs/heads/feature");
  ASSERT_TRUE(state().shown_preview);

  EXPECT_TRUE(drew_containing("↑2 ahead  ↓1 behind  ·  Ann Lee · "));
  EXPECT_TRUE(drew("⚠ 2 local edits conflict: a.txt, gone.txt"));
  EXPECT_TRUE(drew("COMMITS (2)"));
  EXPECT_TRUE(drew_containing("  feature two  · "));
  EXPECT_TRUE(drew_containing("  feature one  · "));
  EXPECT_TRUE(drew("FILES (3)  +3 -2"));
  for (std::string_view text : {"a.txt", "gone.txt", "new.txt", "+1 -1", "+0 -1", "+2 -0", "-two", "+TWO"})
    EXPECT_TRUE(drew(text)) << text;
  EXPECT_FALSE(drew("-here"));

  // The preview's file list takes Up and Down while it has the focus; Escape gives it back first.
  press("right");
  press("down");
  EXPECT_EQ(state().preview_file_row, 1u);
  EXPECT_TRUE(drew("-here"));
  EXPECT_FALSE(drew("+TWO"));
  EXPECT_EQ(state().selected_ref, "refs/heads/feature");
  press("escape");
  EXPECT_FALSE(state().preview_focus);
  EXPECT_EQ(root().overlay_kind(), OverlayKind::BranchPicker);
  ui::simulate_click(window(), ui::center_of(window(), {"branch-file", 2}));
  idle();
  EXPECT_TRUE(state().preview_focus);
  EXPECT_TRUE(drew("+more"));

  // ⌘↵ compares the branch with HEAD on the diff screen, the selected file first.
  press("cmd-enter");
  EXPECT_EQ(root().view_mode, ViewMode::GitDiff);
  EXPECT_EQ(root().overlay_kind(), OverlayKind::None);
  ASSERT_TRUE(root().branch_comparison);
  EXPECT_EQ(root().branch_comparison->target_label, "feature");
  EXPECT_EQ(root().branch_comparison->base_label, "main");
  ASSERT_EQ(root().diff_files.size(), 3u);
  EXPECT_EQ(root().diff_files[root().diff_file_index].path, "new.txt");
}

// Stepping from a comparison into the history shows HEAD's history as it is now, also after a
// commit made elsewhere since the diff screen read it; leaving a comparison before the history
// came shows the work tree's files under the work tree's header.
TEST_F(BranchPicker, StepsFromAComparisonFollowHeadAndLeaveForTheWorkTree) {
  launch("a.txt");
  root().show_git_diff();
  idle();
  ASSERT_EQ(root().commit_history.size(), 2u);
  root().view_mode = ViewMode::Full;
  repo.write("c.txt", "c moved\n");
  const std::string moved = repo.commit("made elsewhere", "2024-05-04T10:00:00+0000");
  repo.write("a.txt", "one\nlocal\n");
  open_picker();
  press("down");
  ASSERT_EQ(state().selected_ref, "refs/heads/feature");
  press("cmd-enter");
  ASSERT_TRUE(root().branch_comparison);
  root().step_diff_history(true);
  idle();
  ASSERT_EQ(root().history_selection, std::optional<uint64_t>(0));
  EXPECT_EQ(root().commit_history[0].commit_id, moved);

  open_picker();
  press("down");
  press("cmd-enter");
  ASSERT_TRUE(root().branch_comparison);
  ASSERT_EQ(root().diff_files.size(), 3u);
  root().commit_history.clear();  // as before the history arrives
  root().step_diff_history(false);
  idle();
  EXPECT_FALSE(root().branch_comparison);
  EXPECT_TRUE(drew("Working Tree"));
  ASSERT_EQ(root().diff_files.size(), 1u);
  EXPECT_EQ(root().diff_files[0].path, "a.txt");
}

TEST_F(BranchPicker, WorkForRowsTheUserLeftIsDropped) {
  launch("a.txt");
  open_picker();
  // Two rows down before any result is applied: one preview job at a time, so the second row's
  // job waits for the first one, which was asked to stop.
  ui::simulate_keystrokes(window(), "down");
  ui::simulate_keystrokes(window(), "down");
  EXPECT_EQ(state().selected_ref, "refs/heads/old");
  EXPECT_TRUE(state().preview_job_running);
  EXPECT_NE(state().job_generation, state().preview_generation);
  EXPECT_TRUE(state().preview_job_stop.stop_requested());  // the running job is the left row's
  EXPECT_TRUE(drew("Loading preview…"));
  idle();
  EXPECT_FALSE(state().preview_cache.contains("refs/heads/feature"));
  ASSERT_TRUE(state().shown_preview);
  EXPECT_EQ(state().shown_preview->target_id, repo.git({"rev-parse", "old"}).substr(0, 40));
  EXPECT_TRUE(drew_containing("↑0 ahead  ↓1 behind"));

  // A preview that ends after the picker closed is not applied.
  press("up");
  press("escape");
  press("escape");
  run_command(root(), "vyr::ShowBranches");
  // The listing arrives from the background; take it, but not yet the preview it starts.
  for (int turn = 0; turn < 1000 && root().overlay_kind() != OverlayKind::BranchPicker; ++turn) {
    app.wait_for_background();
    app.run_pending();
  }
  ASSERT_EQ(root().overlay_kind(), OverlayKind::BranchPicker);
  ui::simulate_keystrokes(window(), "down");
  ui::simulate_keystrokes(window(), "escape");
  idle();
  EXPECT_EQ(root().overlay_kind(), OverlayKind::None);
  EXPECT_FALSE(state().shown_preview);
  EXPECT_TRUE(state().preview_loading);
}

// The picker opens when its listing arrives, unless the user pressed Escape or opened another
// overlay while it was read.
TEST_F(BranchPicker, EscapeOrAnotherOverlayBeforeTheListingArrivesKeepsThePickerShut) {
  launch("a.txt");
  run_command(root(), "vyr::ShowBranches");
  ui::simulate_keystrokes(window(), "escape");
  idle();
  EXPECT_EQ(root().overlay_kind(), OverlayKind::None);
  EXPECT_EQ(root().view_mode, ViewMode::Full) << "the Escape closed the picker, not the full layout";

  run_command(root(), "vyr::ShowBranches");
  ui::simulate_keystrokes(window(), "cmd-p");
  idle();
  EXPECT_EQ(root().overlay_kind(), OverlayKind::FileFinder);

  press("escape");
  open_picker();  // asked for and left alone, it opens
}

TEST_F(BranchPicker, SwitchingIsRefusedWithUnsavedBuffersStaleTabsAndByGit) {
  launch("a.txt");
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string detail_part;
  };
  const Case cases[] = {
      {"unsaved buffer",
       [&] {
         root().active_buffer_mut().edit(0, 0, "x");
         root().sync_tab_dirty();
       },
       kSaveBeforeSwitch},
      {"clean tab changed on disk",
       [&] {
         root().buffers[root().active_index] = *Buffer::open_path(repo / "a.txt");
         root().sync_tab_dirty();
         repo.write("a.txt", "one\nchanged elsewhere\n");
       },
       "a.txt changed on disk since it was opened and the switch would overwrite it."},
      {"git refuses",
       [&] {
         repo.write("a.txt", "one\ntwo\n");
         root().reload_clean_tabs();
         idle();
         repo.write("gone.txt", "edited\n");  // not open; feature deletes it
       },
       "would be overwritten"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    open_picker();
    select("feature");
    press("enter");
    const ui::PromptRequest* prompt = window().current_prompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->message, "Cannot switch branch");
    ASSERT_TRUE(prompt->detail);
    EXPECT_NE(prompt->detail->find(c.detail_part), std::string::npos) << *prompt->detail;
    window().answer_prompt(0);
    idle();
    EXPECT_EQ(root().overlay_kind(), OverlayKind::BranchPicker);
    EXPECT_EQ(current_branch(), "main");
    press("escape");
  }
}

TEST_F(BranchPicker, SwitchReloadsCleanTabsMarksGoneFilesAndReadsTheStatusAgain) {
  launch("gone.txt");
  root().open_path("a.txt");
  idle();
  open_picker();
  select("feature");
  ui::simulate_click(window(), ui::center_of(window(), "branch-switch"));
  idle();
  EXPECT_FALSE(window().current_prompt());
  EXPECT_EQ(root().overlay_kind(), OverlayKind::None);
  EXPECT_EQ(current_branch(), "feature");
  ASSERT_EQ(root().tabs.size(), 2u);
  EXPECT_EQ(root().buffers[1].text(), "one\nTWO\n");
  EXPECT_TRUE(root().tabs[0].missing_on_disk);
  EXPECT_FALSE(root().tabs[1].missing_on_disk);
  EXPECT_TRUE(drew("deleted"));
  ASSERT_TRUE(root().git_status);
  EXPECT_EQ(root().git_status->branch, "feature");

  // Back on main the file is there again and the tab says nothing more.
  open_picker();
  select("main");
  press("enter");
  EXPECT_EQ(current_branch(), "main");
  EXPECT_FALSE(root().tabs[0].missing_on_disk);
  EXPECT_FALSE(drew("deleted"));
}

// The picker drawn in both themes, wide and narrow, for a branch whose preview warns of conflicts
// and one without (the screenshots are kept beside the test for a look): the card stays inside
// the window and the warning, the Switch button and the file rows are drawn inside it.
TEST_F(BranchPicker, AsDrawnInBothThemesWideAndNarrow) {
  ASSERT_TRUE(register_bundled_fonts(app.text_system()).has_value());
  repo.git({"switch", "-q", "-c", "docs"});
  repo.write("docs.txt", "docs\n");
  repo.commit("docs", "2024-05-04T10:00:00+0000");
  repo.git({"switch", "-q", "main"});
  repo.write("a.txt", "one\nlocal\n");
  launch("a.txt");
  for (theme::ThemeMode mode : {theme::ThemeMode::Light, theme::ThemeMode::Dark}) {
    theme::set_theme_mode(mode);
    for (ui::Size size : {ui::Size{1200, 800}, ui::Size{700, 450}, ui::Size{480, 700}}) {
      window().resize(size);
      for (std::string_view branch : {"feature", "docs"}) {
        open_picker();
        select(branch);
        window().draw();
        const auto card = window().bounds_of("overlay-card");
        ASSERT_TRUE(card);
        if (size.width >= 560 / 0.78f) {
          EXPECT_FLOAT_EQ(card->size.width, 0.78f * size.width);
        }
        EXPECT_LE(card->size.width, size.width);
        for (const ui::ElementId& id : {ui::ElementId("branch-switch"), ui::ElementId("branch-file", 0)}) {
          const auto element = window().bounds_of(id);
          ASSERT_TRUE(element);
          EXPECT_GE(element->left(), card->left());
          EXPECT_LE(element->left() + element->size.width, card->left() + card->size.width + 0.5f);
        }
        EXPECT_EQ(window().bounds_of("branch-conflicts").has_value(), branch == "feature");
        // The list's edge runs down to the card's footer, below the last branch.
        const auto list = window().bounds_of("branch-list");
        const auto preview = window().bounds_of("branch-preview");
        ASSERT_TRUE(list && preview);
        EXPECT_GE(list->bottom(), preview->bottom());
        // The preview's first line fits its column or ends in an ellipsis.
        auto first = std::ranges::find_if(window().drawn_texts(), [](const ui::DrawnText& t) {
          return t.text.starts_with("↑") && t.text.find("ahead") != std::string::npos;
        });
        ASSERT_NE(first, window().drawn_texts().end());
        if (first->bounds.right() > preview->right() + 0.5f) ADD_FAILURE() << "runs past the preview: " << first->text;
        const bool whole = first->text.ends_with(" ago") || first->text.ends_with("now");
        EXPECT_TRUE(whole || first->text.ends_with("…")) << first->text << " at " << size.width;
        auto image = ui::screenshot(app, window());
        ASSERT_TRUE(image);
        const std::string name = std::string("picker_") + (mode == theme::ThemeMode::Dark ? "dark_" : "light_") +
                                 std::to_string(int(size.width)) + "_" + std::string(branch) + ".png";
        EXPECT_TRUE(ui::write_png(std::filesystem::current_path() / name, *image));
        press("escape");
      }
    }
  }
  theme::set_theme_mode(theme::ThemeMode::Light);
}

}  // namespace
}  // namespace vyr
