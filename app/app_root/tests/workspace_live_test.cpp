// The workspace in a headless window on real folders: the initial load, the real watcher and
// the event loop on the virtual clock, rescans, reloading open files and opening folders.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "app_root/app_root.hpp"
#include "app_root/workspace_scan.hpp"
#include "base/testing/deadline.hpp"
#include "base/testing/run_process.hpp"
#include "base/testing/temp_dir.hpp"
#include "base/unique_fd.hpp"
#include "main/launch.hpp"
#include "ui/platform/headless/headless_platform.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class WorkspaceLive : public ::testing::Test {
 protected:
  std::shared_ptr<AppRoot> open(const fs::path& folder) {
    OpenRequest request{.line = {}, .root = folder, .file = {}, .diff = {}};
    return open_workspace_window(app, std::make_shared<Settings>(), request);
  }
  void idle() { platform.run_until_idle(app); }

  // Runs the event loop cycle by cycle on the virtual clock while the watcher's own thread
  // catches up in real time; gives up after a bounded real-time wait.
  bool wait_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      platform.advance_clock(app, 500ms);
      if (done()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  static bool lists(const AppRoot& root, std::string_view path) {
    return std::ranges::find(root.workspace.entries, path, &WorkspaceEntry::path) != root.workspace.entries.end();
  }
  static std::vector<std::string> tab_keys(const AppRoot& root) {
    std::vector<std::string> keys;
    for (const auto& tab : root.tabs) keys.push_back(tab.path);
    return keys;
  }

  testing::TempDir temp;
  testing::ScopedEnv env{{{"HOME", (temp / "home").string()}, {"XDG_CONFIG_HOME", (temp / "config").string()}}};
  ui::HeadlessPlatform platform;
  ui::App app{platform};
};

TEST_F(WorkspaceLive, ChangesOnDiskReachTheListingAndCleanTabs) {
  temp.write("p/README.md", "old\n");
  temp.write("p/notes.txt", "disk\n");
  auto root = open(temp / "p");
  idle();
  ASSERT_TRUE(root->watcher);
  EXPECT_TRUE(lists(*root, "notes.txt"));
  root->open_path("notes.txt");
  idle();
  ASSERT_EQ(tab_keys(*root), (std::vector<std::string>{"README.md", "notes.txt"}));
  root->buffers[1].edit(0, 0, "mine ");
  root->tabs[1].dirty = root->buffers[1].dirty();

  temp.write("p/new.txt", "");
  EXPECT_TRUE(wait_until([&] { return lists(*root, "new.txt"); }));

  temp.write("p/dir/inner/f.txt", "");
  EXPECT_TRUE(wait_until([&] { return lists(*root, "dir/inner/f.txt"); }));
  EXPECT_TRUE(lists(*root, "dir/inner"));
  EXPECT_EQ(root->expanded_folders, (std::set<std::string>{""}));  // new folders show collapsed
  root->expanded_folders.insert("dir");

  temp.write("p/notes.txt", "changed by another program\n");
  temp.write("p/README.md", "new\n");
  EXPECT_TRUE(wait_until([&] { return root->buffers[0].text() == "new\n"; }));
  EXPECT_FALSE(root->tabs[0].dirty);
  EXPECT_EQ(root->buffers[1].text(), "mine disk\n");
  EXPECT_TRUE(root->tabs[1].dirty);

  fs::remove(temp / "p/new.txt");
  EXPECT_TRUE(wait_until([&] { return !lists(*root, "new.txt"); }));
  fs::remove_all(temp / "p/dir");
  EXPECT_TRUE(wait_until([&] { return !lists(*root, "dir"); }));
  EXPECT_FALSE(lists(*root, "dir/inner/f.txt"));
  EXPECT_EQ(root->expanded_folders, (std::set<std::string>{""}));
}

TEST_F(WorkspaceLive, IgnoredChangesStartNoRescanButGitignoreAndOpenFilesDo) {
  temp.write("p/.gitignore", "*.log\n");
  temp.write("p/open.log", "one\n");
  temp.write("p/a.txt", "");
  auto root = open(temp / "p");
  idle();
  ASSERT_TRUE(root->watcher);
  platform.advance_clock(app, 1s);  // the watcher's own start-up events
  const uint64_t before = root->scan_generation;

  temp.write("p/.git/index", "x");
  temp.write("p/target/debug/app", "x");
  temp.write("p/other.log", "x");
  std::this_thread::sleep_for(300ms);
  platform.advance_clock(app, 1s);
  EXPECT_EQ(root->scan_generation, before);
  EXPECT_FALSE(lists(*root, "target"));

  root->open_path("open.log");
  idle();
  temp.write("p/open.log", "two\n");
  EXPECT_TRUE(wait_until([&] { return root->buffers.back().text() == "two\n"; }));

  const uint64_t after_tab = root->scan_generation;
  temp.write("p/.gitignore", "*.log\n*.tmp\n");
  EXPECT_TRUE(wait_until([&] { return root->scan_generation > after_tab; }));
}

TEST_F(WorkspaceLive, InitialLoadReplacesOnlyAnUneditedWelcomePage) {
  struct Case {
    std::string name;
    std::vector<std::string> files;
    bool edit_welcome;
    std::vector<std::string> tabs;
  };
  const std::string welcome(kWelcomeKey);
  const std::vector<Case> cases = {
      {"five files",
       {"e.txt", "b/c.txt", "a.txt", "d.txt", "b-c.txt"},
       false,
       {"a.txt", "b/c.txt", "b-c.txt", "d.txt"}},
      {"empty folder", {}, false, {welcome}},
      {"edited welcome page", {"a.txt"}, true, {welcome}},
  };
  for (const auto& c : cases) {
    fs::path folder = temp / c.name;
    fs::create_directories(folder);
    for (const auto& file : c.files) temp.write(c.name + "/" + file, "text\n");
    auto root = open(folder);
    if (c.edit_welcome) root->buffers[0].edit(0, 0, "notes ");
    idle();
    EXPECT_EQ(tab_keys(*root), c.tabs) << c.name;
    EXPECT_EQ(root->active_index, 0u) << c.name;
    EXPECT_EQ(root->workspace.file_count, c.files.size()) << c.name;
  }
}

TEST_F(WorkspaceLive, ProtectedFoldersAreNeitherScannedNorWatched) {
  temp.write("home/f.txt", "");
  temp.write("q/README.md", "q\n");
  auto root = open(temp / "home");
  idle();
  platform.advance_clock(app, 1s);
  EXPECT_EQ(root->workspace.entries.size(), 1u);
  EXPECT_FALSE(root->watcher);
  EXPECT_EQ(root->scan_generation, 0u);

  root->open_folder(temp / "q");
  idle();
  EXPECT_EQ(root->root, temp / "q");
  EXPECT_TRUE(lists(*root, "README.md"));
  ASSERT_TRUE(root->watcher);
  EXPECT_EQ(root->watcher->root, temp / "q");
  EXPECT_EQ(tab_keys(*root), (std::vector<std::string>{"README.md"}));

  root->git_status = GitStatus{"main", {}};
  root->open_folder("/usr");
  idle();
  EXPECT_EQ(root->root, "/usr");
  ASSERT_EQ(root->workspace.entries.size(), 1u);
  EXPECT_EQ(root->workspace.entries[0].name, "usr");
  EXPECT_EQ(root->expanded_folders, (std::set<std::string>{""}));
  EXPECT_FALSE(root->watcher);
  EXPECT_FALSE(root->git_status);

  // The watcher starts in the background: one still starting for a folder left meanwhile is dropped.
  root->replace_workspace(temp / "q", std::nullopt);
  root->replace_workspace("/usr", std::nullopt);
  idle();
  EXPECT_FALSE(root->watcher);
}

TEST_F(WorkspaceLive, ScanOfThePreviousRootNeverLandsOnTheNewWorkspace) {
  temp.write("p/a.txt", "");
  temp.write("q/b.txt", "");
  auto root = open(temp / "p");
  idle();
  root->rescan_workspace_task(root->root);
  auto scan = scan_workspace(temp / "q");
  ASSERT_TRUE(scan);
  root->replace_workspace(temp / "q", std::move(*scan));
  idle();
  EXPECT_TRUE(lists(*root, "b.txt"));
  EXPECT_FALSE(lists(*root, "a.txt"));
  ASSERT_TRUE(root->watcher);
  EXPECT_EQ(root->watcher->root, temp / "q");
}

TEST_F(WorkspaceLive, RescansRunOneAtATimeAndAChangeSeenMeanwhileIsScannedAfter) {
  temp.write("p/a.txt", "");
  auto root = open(temp / "p");
  idle();
  const uint64_t before = root->scan_generation;
  root->rescan_workspace_task(root->root);
  temp.write("p/late.txt", "");
  // Cycles that see changes while the scan runs start none of their own.
  root->rescan_workspace_task(root->root);
  root->rescan_workspace_task(root->root);
  EXPECT_EQ(root->scan_generation, before + 1);
  idle();
  EXPECT_EQ(root->scan_generation, before + 2);  // the remembered one, once
  EXPECT_TRUE(lists(*root, "late.txt"));
  EXPECT_FALSE(root->rescan_running);
}

TEST_F(WorkspaceLive, FailedRescanIsReportedAndKeepsTheListing) {
  temp.write("p/a.txt", "");
  auto root = open(temp / "p");
  idle();
  fs::rename(temp / "p", temp / "moved");
  ::testing::internal::CaptureStderr();
  root->rescan_workspace_task(root->root);
  idle();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vyr: failed to rescan " + (temp / "p").string() + ": No such file or directory\n");
  EXPECT_TRUE(lists(*root, "a.txt"));

  ::testing::internal::CaptureStderr();
  root->replace_workspace(temp / "p", std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vyr: cannot open non-directory workspace " + (temp / "p").string() + "\n");
  EXPECT_EQ(root->root, temp / "p");
  EXPECT_TRUE(lists(*root, "a.txt"));
}

TEST_F(WorkspaceLive, ReloadReplacesOnlyCleanChangedBuffers) {
  temp.write("p/README.md", "readme\n");
  temp.write("p/Makefile", "all:\n");
  temp.write("p/go.mod", "module m\n");
  auto root = open(temp / "p");
  idle();
  ASSERT_EQ(tab_keys(*root), (std::vector<std::string>{"README.md", "go.mod", "Makefile"}));
  // README.md: saved edits, so it has history but no unsaved changes.
  root->buffers[0].edit(0, 0, "# ");
  ASSERT_TRUE(root->buffers[0].save());
  root->buffers[2].edit(0, 0, "x");
  root->tabs[2].dirty = true;
  root->reload_clean_tabs();
  idle();
  EXPECT_EQ(root->buffers[1].version(), 0u);  // not replaced

  temp.write("p/go.mod", "module n\n");
  temp.write("p/Makefile", "build:\n");
  root->reload_clean_tabs();
  idle();
  EXPECT_EQ(root->buffers[1].text(), "module n\n");
  EXPECT_EQ(root->buffers[2].text(), "xall:\n");
  EXPECT_TRUE(root->buffers[0].undo());  // unchanged on disk: the history stayed
}

// A file is read again only when its stamp changed, and off the UI thread; the text read
// replaces the tab's only while the tab still holds the clean text the read was started for.
TEST_F(WorkspaceLive, CleanTabsAreReadAgainOnlyWhenTheirStampChangedAndInTheBackground) {
  temp.write("p/README.md", "readme\n");
  temp.write("p/Makefile", "all:\n");
  temp.write("p/go.mod", "module m\n");
  // An old time, so that the stamp alone vouches for the file (a fresh one is checked by its text).
  const timespec old_times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (temp / "p/README.md").c_str(), old_times, 0), 0);
  auto root = open(temp / "p");
  idle();
  ASSERT_EQ(tab_keys(*root), (std::vector<std::string>{"README.md", "go.mod", "Makefile"}));

  // Rewritten in place with as many bytes and its time put back: the stamp is unchanged.
  temp.write("p/README.md", "README\n");
  ASSERT_EQ(::utimensat(AT_FDCWD, (temp / "p/README.md").c_str(), old_times, 0), 0);
  temp.write("p/go.mod", "module n\n");
  temp.write("p/Makefile", "build:\n");
  root->reload_clean_tabs();
  EXPECT_EQ(root->buffers[2].text(), "all:\n");  // the read has not come back yet
  root->buffers[1].edit(0, 0, "x");                // edited while go.mod is read
  root->tabs[1].dirty = true;
  idle();
  EXPECT_EQ(root->buffers[0].text(), "readme\n");
  EXPECT_EQ(root->buffers[1].text(), "xmodule m\n");
  EXPECT_EQ(root->buffers[2].text(), "build:\n");
  EXPECT_FALSE(root->tabs[2].dirty);
}

// A FIFO never blocks the window: it is refused without waiting for a writer, as the launch
// path and when it takes the place of a clean open file. A hang fails instead of stalling.
TEST_F(WorkspaceLive, AFifoNeverBlocksTheWindow) {
  temp.write("p/README.md", "readme\n");
  ASSERT_EQ(::mkfifo((temp / "p/pipe").c_str(), 0600), 0);
  auto within_deadline = [&](auto step) {
    auto run = std::async(std::launch::async, step);
    if (run.wait_for(10s) == std::future_status::ready) return true;
    for (const char* fifo : {"p/pipe", "p/README.md"}) {  // lets a waiting open go on
      UniqueFd writer(::open((temp / fifo).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    }
    return false;
  };

  std::shared_ptr<AppRoot> root;
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(within_deadline([&] {
    OpenRequest request{.line = {}, .root = temp / "p", .file = temp / "p/pipe", .diff = {}};
    root = open_workspace_window(app, std::make_shared<Settings>(), request);
  }));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vyr: failed to open: " + (temp / "p/pipe").string() + ": not a regular file\n");
  idle();
  ASSERT_EQ(tab_keys(*root), std::vector<std::string>{"README.md"});

  fs::remove(temp / "p/README.md");
  ASSERT_EQ(::mkfifo((temp / "p/README.md").c_str(), 0600), 0);
  ASSERT_TRUE(within_deadline([&] {
    root->reload_clean_tabs();
    idle();
  }));
  EXPECT_EQ(root->buffers[0].text(), "readme\n");
}

}  // namespace
}  // namespace vyr
