// The real app driven headless: launch on fixture folders, hand over paths, switch and close
// tabs, and press every bound key.

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "app_root/app_root.hpp"
#include "app_root/command_table.hpp"
#include "base/testing/deadline.hpp"
#include "base/testing/temp_dir.hpp"
#include "base/unique_fd.hpp"
#include "main/key_bindings.hpp"
#include "main/launch.hpp"
#include "main/open_urls.hpp"
#include "main/window_size.hpp"
#include "settings/config_dir.hpp"
#include "settings/recent_files.hpp"
#include "settings/settings.hpp"
#include "theme/theme_mode.hpp"
#include "ui/platform/headless/headless_platform.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + (i < count ? "\n" : "");
  return text;
}

// Holds every thread of an app's background pool (it has four) until released, so that work
// queued meanwhile, such as a file's read, waits: a test sees the window before that work ends.
class PoolGate {
 public:
  explicit PoolGate(ui::App& app) {
    for (int i = 0; i < 4; ++i) {
      // Each task holds its own copy of the shared future and blocks on it. Four of them fill the
      // four threads, so anything spawned later has to queue behind them.
      app.spawn_background<int>(
          [gate = gate_] {
            gate.wait();
            return 0;
          },
          [](int, ui::App&) {});
    }
  }
  PoolGate(const PoolGate&) = delete;
  PoolGate& operator=(const PoolGate&) = delete;
  // A gate is declared after its app and so is destroyed first, which frees the blocked threads
  // before the app goes away, even when an assertion leaves the test early.
  ~PoolGate() { release(); }
  void release() {
    // Setting a promise twice throws, and a test that releases by hand is followed by the
    // destructor; the flag lets the first call through alone.
    if (!std::exchange(released_, true)) open_.set_value();
  }

 private:
  std::promise<void> open_;
  // Declared after the promise because its initializer takes the future from it; members are
  // initialized in declaration order.
  std::shared_future<void> gate_ = open_.get_future().share();
  bool released_ = false;
};

// Over the size that is read at once: 1,688,894 bytes.
std::string large_text() { return numbered_lines(150'000); }

using Cursor = std::pair<uint64_t, uint64_t>;
Cursor cursor(const AppRoot& root) { return {root.cursor_line, root.cursor_column}; }

// Drives one app on a headless platform, with home and config folders inside a temporary folder.
// Tests that need a separate app build their own beside it.
class AppWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", temp.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
    // The queue belongs to the process, so strings left by an earlier test would otherwise open in
    // this one's window.
    pending_open_urls().take_all();
  }
  // The theme mode outlives the app, and some tests leave it dark.
  void TearDown() override { theme::set_theme_mode(theme::ThemeMode::Light); }

  // Launches as `vyr [path] [--line N]` started in `base`.
  void launch(const fs::path& base, std::optional<fs::path> path = {}, std::optional<uint64_t> line = {}) {
    start(base, std::move(path), line);
    idle();
  }
  // The same, up to the first frame: background work may still run.
  void start(const fs::path& base, std::optional<fs::path> path = {}, std::optional<uint64_t> line = {}) {
    LaunchOptions options{.path = std::move(path), .line = line, .diff = {}};
    OpenRequest request = first_open_request(options, base);
    // The request is captured by value, as the callback is stored in the app and must not refer to
    // this function's locals.
    app.on_launch([request](ui::App& a) { finish_launching(a, request, std::make_shared<Settings>()); });
    app.launch();
    // Runs what is due on the UI thread without waiting for the background pool, which is what
    // lets a gated test look at a tab that is still loading.
    app.run_pending();
  }
  void idle() { platform.run_until_idle(app); }
  // Looked up on each call, so after one window closes and another opens it gives the new one.
  // With no window it is null, and window() must not be called then.
  std::shared_ptr<AppRoot> root() { return first_app_root(app); }
  ui::Window& window() { return *root()->window(); }
  void press(std::string_view keys) {
    ui::simulate_keystrokes(window(), keys);
    idle();
  }
  std::vector<std::string> tab_titles() {
    std::vector<std::string> titles;
    for (const auto& tab : root()->tabs) titles.push_back(tab.title);
    return titles;
  }
  bool drew(std::string_view text) {
    auto texts = window().drawn_texts();
    return std::ranges::any_of(texts, [&](const ui::DrawnText& t) { return t.text == text; });
  }

  testing::TempDir temp;
  // The app keeps using the platform, so the platform is declared first and destroyed last.
  ui::HeadlessPlatform platform;
  ui::App app{platform};
};

TEST_F(AppWindow, RequestedFileOpensFirstBesideTheCandidatesInTheMinimalLayout) {
  auto proj = temp / "proj";
  temp.write("proj/README.md", "# readme\n");
  temp.write("proj/Cargo.toml", "[package]\n");
  temp.write("proj/a.rs", "fn main() {}\n");
  launch(proj, fs::path("a.rs"));
  // a.rs comes first because it was asked for; the two others are workspace candidates found in
  // the folder, in the candidates' own order.
  EXPECT_EQ(tab_titles(), (std::vector<std::string>{"a.rs", "README.md", "Cargo.toml"}));
  EXPECT_EQ(root()->active_path(), "a.rs");
  EXPECT_EQ(root()->view_mode, ViewMode::Minimal);
  EXPECT_TRUE(drew("fn main() {}"));
  EXPECT_EQ(platform.menu_titles(),
            (std::vector<std::string>{"vyr", "File", "Edit", "Navigate", "Git", "LSP", "View"}));
}

TEST_F(AppWindow, EmptyFolderShowsTheWelcomePageInTheFullLayout) {
  fs::create_directory(temp / "empty");
  launch(temp / "empty");
  ASSERT_EQ(root()->tabs.size(), 1u);
  EXPECT_EQ(root()->tabs[0].path, kWelcomeKey);
  EXPECT_EQ(root()->tabs[0].title, "welcome");
  EXPECT_EQ(root()->view_mode, ViewMode::Full);
  EXPECT_TRUE(drew("    vyr — a fast native code editor"));
  // No file identity: saving it would ask for a place instead of writing root/welcome.
  EXPECT_FALSE(root()->buffers[0].path().is_absolute());
}

TEST_F(AppWindow, ARealFileNamedWelcomeIsNeverTakenForTheWelcomePage) {
  fs::create_directory(temp / "w");
  launch(temp / "w");
  // Written after launch, when the welcome page is already open, so both could claim the title
  // "welcome".
  temp.write("w/welcome", "mine\n");
  root()->open_path("welcome");
  idle();
  ASSERT_EQ(root()->tabs.size(), 1u);  // the clean welcome page gave way
  // The tab's key is the file's relative path and not kWelcomeKey, which is what tells the two
  // apart.
  EXPECT_EQ(root()->tabs[0].path, "welcome");
  EXPECT_EQ(root()->buffers[0].text(), "mine\n");
}

TEST_F(AppWindow, LineFromTheCommandLineIsClamped) {
  temp.write("p/a.txt", numbered_lines(5));
  // Pairs of the line asked for and the line expected: 0 is raised to 1, 3 and 5 exist and stay,
  // and 999 falls back to the last of the five lines.
  const std::pair<uint64_t, uint64_t> cases[] = {{0, 1}, {3, 3}, {5, 5}, {999, 5}};
  for (auto [line, expected] : cases) {
    ui::HeadlessPlatform own_platform;
    ui::App own_app{own_platform};
    OpenRequest request = first_open_request({.path = fs::path("a.txt"), .line = line, .diff = {}}, temp / "p");
    auto opened = open_workspace_window(own_app, std::make_shared<Settings>(), request);
    // Read without running the UI loop first, so this also relies on a small file's text being in
    // place when the window opens.
    EXPECT_EQ(opened->cursor_line, expected) << line;
    EXPECT_EQ(opened->cursor_column, 1u);
  }
}

TEST_F(AppWindow, ALargeFileFromTheCommandLineLoadsBehindAFrameThatSaysSo) {
  const std::string text = large_text();
  temp.write("p/big.txt", text);
  temp.write("p/README.md", "readme\n");
  // Must exist before the launch: the file's read is then queued behind the blocked threads and
  // cannot finish early.
  PoolGate gate(app);
  start(temp / "p", fs::path("big.txt"), 120'000);
  auto r = root();
  ASSERT_EQ(tab_titles(), (std::vector<std::string>{"big.txt", "README.md"}));
  EXPECT_GE(window().frames_drawn(), 1u);
  EXPECT_TRUE(r->tabs[0].loading());
  EXPECT_TRUE(drew("Loading big.txt (1.7 MB)…"));
  // Neither typing nor saving reaches a tab without its text: a save would empty the file.
  ui::simulate_keystrokes(window(), "x enter cmd-s");
  app.run_pending();
  EXPECT_EQ(r->buffers[0].text(), "");
  EXPECT_FALSE(r->buffers[0].dirty());
  // Compared inside EXPECT_TRUE so that a failure prints the short message and not two texts of
  // 1.7 MB.
  EXPECT_TRUE(testing::read_file(temp / "p/big.txt") == text) << "the file was written";

  gate.release();
  idle();
  EXPECT_FALSE(r->tabs[0].loading());
  EXPECT_TRUE(r->buffers[0].text() == text) << "the text read is not the file's";
  EXPECT_EQ(cursor(*r), (Cursor{120'000, 1})) << "the line asked for applies once the text is in";
  EXPECT_TRUE(drew("line 120000"));
  EXPECT_FALSE(drew("Loading big.txt (1.7 MB)…"));
  // The same key now changes the text, which shows that the earlier keys were refused because of
  // the loading and not for want of a working key.
  press("x");
  EXPECT_TRUE(r->buffers[0].dirty());
}

TEST_F(AppWindow, ClosingAFileWhileItLoadsLosesNothing) {
  const std::string text = large_text();
  temp.write("p/big.txt", text);
  temp.write("p/README.md", "readme\n");
  // The first run closes the loading tab, the second the whole window; each has its own app
  // because the second one ends without a window.
  for (bool whole_window : {false, true}) {
    ui::HeadlessPlatform own_platform;
    ui::App own_app{own_platform};
    PoolGate gate(own_app);
    OpenRequest request = first_open_request({.path = fs::path("big.txt"), .line = {}, .diff = {}}, temp / "p");
    auto opened = open_workspace_window(own_app, std::make_shared<Settings>(), request);
    own_app.run_pending();
    ASSERT_TRUE(opened->tabs[0].loading());
    if (whole_window) {
      opened->window()->request_close();
    } else {
      opened->request_close_tab(0);
    }
    // The close has to be handled while the read is still held back. Releasing the gate first
    // could let the load finish before the close.
    own_app.run_pending();
    gate.release();
    own_platform.run_until_idle(own_app);
    // Both runs in one check: after closing the tab the window remains, after closing the window
    // the list is empty.
    EXPECT_EQ(own_app.windows().empty(), whole_window) << "a loading tab holds nothing to ask about";
    if (!whole_window) {
      ASSERT_EQ(opened->tabs.size(), 1u) << "the read's end brings no tab back";
      EXPECT_EQ(opened->tabs[0].title, "README.md");
    }
    EXPECT_TRUE(testing::read_file(temp / "p/big.txt") == text) << "the file was written";
  }
}

TEST_F(AppWindow, AFileChangedWhileItLoadedIsReadAgainAsACleanTabIs) {
  temp.write("p/big.txt", large_text());
  PoolGate gate(app);
  start(temp / "p", fs::path("big.txt"));
  // Only the pool is set free here. The loop below waits for the read without running the UI
  // thread, so the old text is read but not yet put into the tab.
  gate.release();
  // The read ends; its text waits for the UI thread while another program rewrites the file.
  while (app.background_busy()) std::this_thread::sleep_for(1ms);
  // One line more than the first text, so the line count alone tells which version the tab ended
  // up with.
  const std::string changed = numbered_lines(150'001);
  temp.write("p/big.txt", changed);
  idle();
  ASSERT_FALSE(root()->tabs[0].loading());
  EXPECT_EQ(root()->buffers[0].line_count(), 150'001u) << "the text read before the change stayed";
}

TEST_F(AppWindow, PathsHandedOverOpenInTheRunningWindowOrInANewOne) {
  temp.write("p/a.txt", "a\n");
  temp.write("p/b.txt", "b\n");
  temp.write("p/c.txt", "c\n");
  launch(temp / "p", fs::path("a.txt"));
  // This one arrives as a URL and the later ones as plain paths, so both forms pass through the
  // queue.
  queue_open_urls(std::vector<std::string>{"file://" + (temp / "p/b.txt").native()});
  // Moves the clock by one period of the open-request loop, which is when queued strings are
  // taken.
  platform.advance_clock(app, 200ms);
  EXPECT_EQ(app.windows().size(), 1u);
  EXPECT_EQ(tab_titles(), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(root()->active_path(), "b.txt");

  // The last window closing quits; paths arriving then open a window of their own.
  root()->close_window();
  idle();
  EXPECT_TRUE(app.windows().empty());
  EXPECT_TRUE(platform.quit_requested());
  // With no window open, c.txt decides the new window's root and first tab, and a.txt is held back
  // for a later turn.
  queue_open_urls(std::vector<std::string>{(temp / "p/c.txt").native(), (temp / "p/a.txt").native()});
  platform.advance_clock(app, 200ms);
  ASSERT_EQ(app.windows().size(), 1u);
  EXPECT_EQ(root()->root, temp / "p");
  EXPECT_EQ(root()->active_path(), "c.txt");
  // The remaining paths are scheduled 100 ms after the window opens, so a.txt appears with this
  // step and not before.
  platform.advance_clock(app, 100ms);
  EXPECT_EQ(tab_titles(), (std::vector<std::string>{"c.txt", "a.txt"}));
}

// 20,000 paths in one message: the window takes them in batches and draws in between. A
// heartbeat asks for a frame at every turn of the UI loop until the last path has opened.
TEST_F(AppWindow, AFloodOfHandedOverPathsNeverStopsTheWindowDrawing) {
  temp.write("p/a.txt", "a\n");
  temp.write("p/last.txt", "last\n");
  launch(temp / "p", fs::path("a.txt"));
  std::vector<std::string> paths;
  // None of these files exists. Each failed open writes one line to standard error, which is
  // counted below to show that no path was skipped.
  for (int i = 0; i < 20000; ++i) paths.push_back((temp / "p" / ("gone-" + std::to_string(i))).native());
  paths.push_back((temp / "p/last.txt").native());
  queue_open_urls(paths);
  // Posts itself again until the second tab exists, that is, until last.txt has opened. It
  // captures itself by reference, so it must finish before the test returns.
  std::function<void()> heartbeat = [&] {
    window().refresh();
    if (root()->tabs.size() < 2) app.post(heartbeat);
  };
  // Due with the open-request loop's next turn, and scheduled after it, so it runs right after.
  app.schedule(200ms, [&](ui::App&) { heartbeat(); });
  uint64_t frames_before = window().frames_drawn();
  ::testing::internal::CaptureStderr();
  // The time limit turns a hang into a failure: if the last path never opened, the heartbeat would
  // go on posting.
  testing::finish_within(testing::kPatience, "opening 20,000 paths",
                         [&] { platform.advance_clock(app, 200ms); });
  std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::ranges::count(told, '\n'), 20000);
  EXPECT_EQ(tab_titles(), (std::vector<std::string>{"a.txt", "last.txt"}));
  // 20,001 paths in batches of 64 make 313 turns, while the check asks for 100 frames, which
  // leaves room for turns that draw nothing new.
  EXPECT_GE(window().frames_drawn() - frames_before, 20000u / 200u) << "at least a frame per 200 paths";
}

// Counts the writes of recent.toml since it began: each renames a temporary into place.
class RecentFileWrites {
 public:
  // Non-blocking, so that reading an empty queue fails at once and ends the loop in count()
  // instead of waiting for a write that may not come.
  explicit RecentFileWrites(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    fs::create_directories(folder);
    EXPECT_GE(::inotify_add_watch(fd_.get(), folder.c_str(), IN_MOVED_TO), 0);
  }
  int count() {
    // The buffer is read through inotify_event pointers and so needs that type's alignment.
    alignas(inotify_event) char events[4096];
    ssize_t n = 0;
    while ((n = ::read(fd_.get(), events, sizeof events)) > 0) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0 && std::string_view(event->name) == "recent.toml") ++count_;
        // Records vary in size: a fixed header, then len bytes of name with padding. Stepping by
        // the header alone would land inside a name.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    // A running total: events already read are gone from the descriptor, so the sum is kept in the
    // object between calls.
    return count_;
  }

 private:
  UniqueFd fd_;
  int count_ = 0;
};

// Many paths in one message, with repeats and other names of the same files: one tab per file
// in the order given, the last file shown, and recent.toml written once for all of them.
TEST_F(AppWindow, ManyHandedOverPathsOpenEachFileOnceAndWriteTheRecentListOnce) {
  const fs::path p = temp / "p";
  temp.write("p/a.txt", "a\n");
  std::vector<std::string> titles = {"a.txt"};
  for (int i = 0; i < 20; ++i) {
    temp.write("p/f" + std::to_string(i) + ".txt", std::to_string(i));
    titles.push_back("f" + std::to_string(i) + ".txt");
  }
  fs::create_symlink(p / "f3.txt", p / "link.txt");
  // A hard link shares the file but not the path, so resolving links in the name cannot match it
  // to f4.txt; the file's identity has to.
  fs::create_hard_link(p / "f4.txt", p / "hard.txt");
  launch(p, fs::path("a.txt"));
  // Set up after the launch, so the write for a.txt is not counted.
  RecentFileWrites writes(temp / "config/vyr");
  std::vector<std::string> paths;
  // The second round repeats all twenty paths, which must add neither tabs nor writes.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 20; ++i) paths.push_back((p / ("f" + std::to_string(i) + ".txt")).native());
  }
  paths.push_back((p / "link.txt").native());
  // There is no folder "sub" here, so the name works only once ".." has been taken out by name;
  // the system could not follow it.
  paths.push_back((p / "sub/../hard.txt").native());
  queue_open_urls(paths);
  platform.advance_clock(app, 200ms);
  EXPECT_EQ(tab_titles(), titles);
  EXPECT_EQ(root()->active_path(), "f4.txt");
  EXPECT_EQ(writes.count(), 1);
  // Newest first: hard.txt came last and stands for f4.txt, link.txt before it for f3.txt. The
  // rest follow from f19 down, without those two. The first file opened, a.txt, is not among these
  // 20 entries.
  std::vector<std::string> recent = {"f4.txt", "f3.txt"};
  for (int i = 19; i >= 0; --i) {
    if (i != 3 && i != 4) recent.push_back("f" + std::to_string(i) + ".txt");
  }
  const RecentFiles stored = RecentFiles::read();
  const auto listed = stored.files_for(p.native());
  EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.end()), recent);
  // The window's own list must agree with the file, or its next write would undo what is stored.
  EXPECT_EQ(root()->recent_files.workspaces(), stored.workspaces());
}

// Sizes from config.toml that no display holds are cut to its usable area and kept at least
// at the smallest size the layout is made for.
TEST_F(AppWindow, NewWindowsFitTheDisplay) {
  struct Case {
    float width, height;
    std::optional<ui::Size> display;
    ui::Size expected;
  };
  const ui::Size display{1920, 1040};
  // A size that fits is kept. Larger ones are cut to the display, and the minimum wins over a
  // small display: 3000 by 300 on 640 by 400 ends at the minimum both ways. Without a known
  // display a fixed cap holds, so 40000 is cut while 500 stays.
  const Case cases[] = {
      {1360, 860, display, {1360, 860}},
      {40000, 32768, display, display},
      {1e30f, 1e30f, display, display},
      {0.001f, 0.001f, display, {kMinWindowWidth, kMinWindowHeight}},
      {3000, 300, ui::Size{640, 400}, {kMinWindowWidth, kMinWindowHeight}},
      {40000, 500, std::nullopt, {kMaxUnknownDisplaySide, 500}},
  };
  temp.write("p/a.txt", "a\n");
  for (const Case& c : cases) {
    // Set before the window opens, as the size is worked out once, from the display area at that
    // moment.
    platform.usable_display = c.display;
    Settings settings;
    settings.window.width = c.width;
    settings.window.height = c.height;
    OpenRequest request{.line = {}, .root = temp / "p", .file = {}, .diff = {}};
    auto opened = open_workspace_window(app, std::make_shared<Settings>(settings), request);
    idle();
    EXPECT_EQ(opened->window()->viewport_size(), c.expected) << c.width << " x " << c.height;
    // Closed before the next case, so windows do not pile up in the shared app.
    opened->close_window();
    idle();
  }
}

TEST_F(AppWindow, EveryWindowReadsAndSavesTheOneSettingsRecord) {
  temp.write("p/a.txt", "a\n");
  temp.write("q/b.txt", "b\n");
  launch(temp / "p", fs::path("a.txt"));
  // Default settings start light, so one toggle gives dark.
  root()->toggle_theme();
  root()->close_window();
  idle();
  // The window opened for a path handed over later reads the settings as they are now.
  queue_open_urls(std::vector<std::string>{(temp / "q/b.txt").native()});
  platform.advance_clock(app, 200ms);
  ASSERT_EQ(app.windows().size(), 1u);
  EXPECT_EQ(root()->settings->ui.theme, "dark");
  // Its own change is saved beside the first window's, not over it.
  const bool minimap = root()->settings->editor.show_minimap;
  root()->toggle_minimap();
  // Read back from disk and not from the shared record, which would show the change even if saving
  // had failed.
  auto saved = read_settings(config_path());
  ASSERT_TRUE(saved) << saved.error().message();
  EXPECT_EQ(saved->ui.theme, "dark");
  EXPECT_EQ(saved->editor.show_minimap, !minimap);

  // Two windows at once share the record: a change in one is what the other reads.
  auto second = open_workspace_window(app, root()->settings, request_for_path(temp / "p"));
  second->toggle_theme();
  // The second window starts from the shared dark theme, so its toggle gives light; a private copy
  // would leave the first window's value dark.
  EXPECT_EQ(root()->settings->ui.theme, "light");
}

TEST_F(AppWindow, TabsKeepTheirCursorAndScrollAcrossSwitchesAndCloses) {
  temp.write("p/a.txt", numbered_lines(100));
  temp.write("p/README.md", numbered_lines(3));
  temp.write("p/b.txt", numbered_lines(10));
  launch(temp / "p", fs::path("a.txt"));
  auto r = root();
  r->cursor_line = 50;
  r->cursor_column = 3;
  r->scroll_y = 540;
  // Brings the scroll into the range the text allows. 540 is within it for 100 lines, so the same
  // value is expected after the switch back.
  r->clamp_scroll();
  r->activate_tab(1);
  EXPECT_EQ(r->active_path(), "README.md");
  EXPECT_EQ(cursor(*r), (Cursor{1, 1}));
  r->cursor_line = 2;
  // Activating the open tab must not load its stored cursor, still 1, over the live one, which is
  // 2.
  r->activate_tab(1);  // the active tab keeps its live state
  EXPECT_EQ(r->cursor_line, 2u);
  r->activate_tab(0);
  EXPECT_EQ(cursor(*r), (Cursor{50, 3}));
  EXPECT_EQ(r->scroll_y, 540.0f);
  // Derived from the restored scroll: 540 puts row 30 first, 18 to a row.
  EXPECT_EQ(r->first_row, 30u);

  r->open_path(temp / "p/b.txt");  // absolute under the root: same key as "b.txt"
  idle();
  r->open_path("b.txt");
  idle();
  EXPECT_EQ(tab_titles(), (std::vector<std::string>{"a.txt", "README.md", "b.txt"}));
  EXPECT_EQ(r->active_index, 2u);

  // A stored cursor past the end of the file is clamped on activation.
  r->tabs[1].cursor_line = 99;
  r->tabs[1].cursor_column = 99;
  r->activate_tab(1);
  EXPECT_EQ(cursor(*r), (Cursor{3, 7}));

  // Removing index 0 moves README.md from 1 to 0, so the active index has to move with it or b.txt
  // would be shown.
  r->request_close_tab(0);  // left of the active tab: the same file stays active
  idle();
  EXPECT_EQ(tab_titles(), (std::vector<std::string>{"README.md", "b.txt"}));
  EXPECT_EQ(r->active_path(), "README.md");
  r->activate_tab(1);
  press("cmd-w");  // the active last tab: the new last one becomes active
  EXPECT_EQ(tab_titles(), std::vector<std::string>{"README.md"});
  EXPECT_EQ(r->active_index, 0u);
  press("cmd-w");  // the only tab closes the window
  EXPECT_TRUE(app.windows().empty());
}

TEST_F(AppWindow, EveryNameOfAnOpenFileFocusesItsOneTab) {
  auto p = temp / "p";
  temp.write("p/a.txt", "a\n");
  temp.write("p/b.txt", "b\n");
  // Needed on disk, since the system can follow "sub/../a.txt" only if "sub" exists.
  fs::create_directory(p / "sub");
  fs::create_symlink(p / "a.txt", p / "link.txt");
  fs::create_hard_link(p / "a.txt", p / "hard.txt");
  launch(p, fs::path("sub/../a.txt"));
  root()->open_path("b.txt");
  idle();
  // Relative and absolute spellings, with "..", "." and a doubled separator, then a symbolic link
  // and a hard link. Cleaning up the text of the path covers the first group but not the links.
  const fs::path names[] = {"a.txt",          "sub/../a.txt", p / "sub/../a.txt", p / "./a.txt", p.native() + "//a.txt",
                            "./sub/../a.txt", "link.txt",     p / "link.txt",     "hard.txt"};
  for (const fs::path& name : names) {
    // Moves the focus to b.txt first; otherwise a.txt would still be active from the round before
    // and the check would prove nothing.
    root()->activate_tab(1);
    root()->open_path(name);
    idle();
    EXPECT_EQ(tab_titles(), (std::vector<std::string>{"a.txt", "b.txt"})) << name;
    EXPECT_EQ(root()->active_path(), "a.txt") << name;
  }
}

TEST_F(AppWindow, ClosingADirtyTabAsksFirst) {
  temp.write("p/a.txt", "one\n");
  temp.write("p/README.md", "readme\n");
  launch(temp / "p", fs::path("a.txt"));
  auto r = root();
  // This edit goes straight to the buffer and past the root's own editing, so the tab's dirty flag
  // is set by hand on the next line.
  r->buffers[0].edit(0, 0, "x");
  r->tabs[0].dirty = true;

  press("cmd-w");
  ASSERT_NE(window().current_prompt(), nullptr);
  EXPECT_EQ(window().current_prompt()->message, "Unsaved changes");
  EXPECT_EQ(window().current_prompt()->detail, "Save changes to " + (temp / "p/a.txt").native() + "?");
  window().answer_prompt(2);  // Cancel
  idle();
  EXPECT_EQ(r->tabs.size(), 2u);
  // Cancel has to drop the waiting close, so that the next cmd-w asks afresh.
  EXPECT_FALSE(r->pending_guard);

  press("cmd-w");
  window().answer_prompt(0);  // Save
  idle();
  // Saved before the tab went: the inserted x is in the file.
  EXPECT_EQ(testing::read_file(temp / "p/a.txt"), "xone\n");
  EXPECT_EQ(tab_titles(), std::vector<std::string>{"README.md"});
}

TEST_F(AppWindow, TheFortyBindingsAreInstalledInTableOrder) {
  fs::create_directory(temp / "p");
  launch(temp / "p");
  auto table = key_binding_rows();
  const auto& bindings = app.keymap().bindings();
  ASSERT_EQ(bindings.size(), 40u);
  ASSERT_EQ(table.size(), 40u);
  for (size_t i = 0; i < table.size(); ++i) {
    // The table holds text and the keymap holds parsed strokes, so each row is parsed before the
    // two are compared.
    auto stroke = ui::parse_keystroke(table[i].keystroke);
    ASSERT_TRUE(stroke) << table[i].keystroke;
    EXPECT_EQ(bindings[i].keystroke, *stroke);
    EXPECT_EQ(bindings[i].action->name(), table[i].command);
    // No row is tied to a context, which is why matching with an empty one finds it below.
    EXPECT_FALSE(bindings[i].context);
    // Each keystroke is distinct, so a key press always finds its own row.
    auto matched = app.keymap().match(*stroke, {});
    ASSERT_NE(matched, nullptr);
    EXPECT_EQ(matched->action->name(), table[i].command) << table[i].keystroke;
  }
}

TEST_F(AppWindow, OverlayKeysOpenTheirOverlay) {
  temp.write("p/a.txt", "alpha beta\n");
  launch(temp / "p", fs::path("a.txt"));
  const std::pair<std::string_view, OverlayKind> cases[] = {
      {"cmd-p", OverlayKind::FileFinder},
      {"ctrl-p", OverlayKind::FileFinder},
      {"cmd-k", OverlayKind::CommandPalette},
      {"ctrl-k", OverlayKind::CommandPalette},
      {"cmd-shift-p", OverlayKind::CommandPalette},
      {"f1", OverlayKind::CommandPalette},
      {"cmd-f", OverlayKind::ProjectSearch},
      {"cmd-shift-f", OverlayKind::ProjectSearch},
      {"ctrl-shift-f", OverlayKind::ProjectSearch},
      {"cmd-r", OverlayKind::SymbolFinder},
      {"ctrl-r", OverlayKind::SymbolFinder},
      {"cmd-t", OverlayKind::SymbolFinder},
      {"cmd-shift-o", OverlayKind::SymbolFinder},
      {"cmd-l", OverlayKind::HoverCard},
      {"ctrl-l", OverlayKind::HoverCard},
      {"cmd-.", OverlayKind::CodeActions},
      {"ctrl-.", OverlayKind::CodeActions},
      {"shift-f12", OverlayKind::References},
      {"f2", OverlayKind::RenameBox},
      {"cmd-,", OverlayKind::SettingsPanel},
  };
  for (auto [keys, kind] : cases) {
    // Neighbouring rows often share an overlay. Without closing it first, a dead key would pass on
    // the overlay left by the row before.
    root()->close_overlay();
    press(keys);
    EXPECT_EQ(root()->overlay_kind(), kind) << keys;
  }
  // The last key's overlay is on screen, not only chosen.
  EXPECT_TRUE(drew("Preferences & Settings"));
  EXPECT_TRUE(window().bounds_of("toggle-soft-wrap"));
  press("f2");
  EXPECT_EQ(root()->overlay_query(), "alpha");  // the word under the cursor at 1, 1
  // In "alpha beta" the b is at column 7, so column 8 lies inside the second word.
  root()->cursor_column = 8;
  press("f2");
  EXPECT_EQ(root()->overlay_query(), "beta");
  EXPECT_EQ(root()->rename_status, "Enter a new name.");
  // The caret starts behind the four letters of "beta", ready to extend the name.
  EXPECT_EQ(root()->query_head, 4u);

  press("cmd-f");
  // One key limits the search to the open file; with shift the scope is empty and covers the
  // project.
  EXPECT_EQ(root()->search_scope, "a.txt");
  press("cmd-shift-f");
  EXPECT_EQ(root()->search_scope, "");
}

TEST_F(AppWindow, TheDesktopsCloseButtonAsksBeforeDroppingUnsavedWork) {
  temp.write("p/a.txt", "one\n");
  launch(temp / "p", fs::path("a.txt"));
  auto r = root();
  r->buffers[0].edit(0, 0, "x");
  r->tabs[0].dirty = true;

  window().request_close();  // as the window manager's close button does
  idle();
  ASSERT_EQ(app.windows().size(), 1u) << "closed behind the user's back";
  ASSERT_NE(window().current_prompt(), nullptr);
  EXPECT_EQ(window().current_prompt()->message, "Unsaved changes");
  EXPECT_EQ(window().current_prompt()->detail, "Save changes to " + (temp / "p/a.txt").native() + "?");
  window().answer_prompt(2);  // Cancel
  idle();
  EXPECT_EQ(app.windows().size(), 1u);
  EXPECT_FALSE(platform.quit_requested());

  window().request_close();
  idle();
  // Answers go by position: 0 saves, 1 drops the changes, 2 cancels.
  window().answer_prompt(1);  // Don't Save
  idle();
  EXPECT_TRUE(app.windows().empty());
  EXPECT_TRUE(platform.quit_requested()) << "the last window closing quits";
  EXPECT_EQ(testing::read_file(temp / "p/a.txt"), "one\n") << "nothing was saved";
}

TEST_F(AppWindow, TheDesktopsCloseButtonClosesACleanWindowAtOnce) {
  temp.write("p/a.txt", "one\n");
  launch(temp / "p", fs::path("a.txt"));
  window().request_close();
  idle();
  // No prompt is answered here, so one that appeared would have kept the window open and failed
  // this check.
  EXPECT_TRUE(app.windows().empty());
  EXPECT_TRUE(platform.quit_requested());
}

TEST_F(AppWindow, WindowCommandKeys) {
  temp.write("p/a.txt", "a\n");
  launch(temp / "p", fs::path("a.txt"));
  press("cmd-o");
  ASSERT_EQ(platform.paths_panel_requests.size(), 1u);
  EXPECT_TRUE(platform.paths_panel_requests[0].files);
  EXPECT_FALSE(platform.paths_panel_requests[0].directories);
  EXPECT_EQ(platform.paths_panel_requests[0].confirm_label, "Open");
  for (auto keys : {"cmd-shift-n", "ctrl-shift-o", "cmd-alt-o"}) {
    // Counted before the press, because earlier panels stay in the list and the new request is
    // told from them by the size.
    size_t before = platform.paths_panel_requests.size();
    press(keys);
    ASSERT_EQ(platform.paths_panel_requests.size(), before + 1) << keys;
    EXPECT_TRUE(platform.paths_panel_requests.back().directories) << keys;
    EXPECT_EQ(platform.paths_panel_requests.back().confirm_label, "Open") << keys;
  }
  temp.write("p/b.txt", "b\n");
  // Four panels are waiting by now, and the answer goes to the oldest, the one that asked for
  // files.
  platform.answer_paths_panel(std::vector<fs::path>{temp / "p/b.txt"});  // the open-file panel
  idle();
  EXPECT_EQ(root()->active_path(), "b.txt");

  EXPECT_EQ(root()->view_mode, ViewMode::Minimal);
  press("cmd-b");
  EXPECT_EQ(root()->view_mode, ViewMode::Full);
  // Set by hand to try the third starting point: the key leads from the diff layout to Minimal,
  // not to Full.
  root()->view_mode = ViewMode::GitDiff;
  press("cmd-b");
  EXPECT_EQ(root()->view_mode, ViewMode::Minimal);

  press("cmd-alt-t");
  EXPECT_TRUE(theme::theme_is_dark());
  // Checks the file itself, so the toggle must have been written out and not just applied on
  // screen.
  EXPECT_NE(testing::read_file(temp / "config/vyr/config.toml").find("theme = \"dark\""), std::string::npos);
  press("cmd-alt-t");
  EXPECT_FALSE(theme::theme_is_dark());
  EXPECT_NE(testing::read_file(temp / "config/vyr/config.toml").find("theme = \"light\""), std::string::npos);

  press("cmd-q");
  ASSERT_NE(window().current_prompt(), nullptr);
  EXPECT_EQ(window().current_prompt()->message, "Quit vyr?");
  // Answer 1 declines and the program stays; the second round gives 0, which quits.
  window().answer_prompt(1);
  idle();
  EXPECT_FALSE(platform.quit_requested());
  press("cmd-q");
  window().answer_prompt(0);
  idle();
  EXPECT_TRUE(platform.quit_requested());
}

TEST_F(AppWindow, NewFileTakesTheSmallestFreeNumberAndReplacesOnlyACleanWelcomePage) {
  fs::create_directory(temp / "p");
  launch(temp / "p");
  // The edit makes the welcome page count as used, so the new file goes beside it instead of
  // replacing it.
  root()->buffers[0].edit(0, 0, "notes");  // typed on the welcome page
  press("cmd-n");
  EXPECT_EQ(tab_titles(), (std::vector<std::string>{"welcome", "untitled-1"}));
  press("cmd-n");
  press("cmd-n");
  // The tabs are now welcome, untitled-1, untitled-2 and untitled-3, so index 2 frees the number
  // 2.
  root()->request_close_tab(2);  // untitled-2
  idle();
  press("cmd-n");
  // The freed number is used again, but the new tab is added at the end and not in the old place.
  EXPECT_EQ(tab_titles(), (std::vector<std::string>{"welcome", "untitled-1", "untitled-3", "untitled-2"}));
  EXPECT_EQ(root()->active_path(), "untitled-2");

  ui::HeadlessPlatform own_platform;
  ui::App own_app{own_platform};
  // No path and no line: the folder is the root, and as it is empty the window starts on an
  // untouched welcome page.
  OpenRequest request = first_open_request({}, temp / "p");
  auto clean = open_workspace_window(own_app, std::make_shared<Settings>(), request);
  clean->new_file();
  ASSERT_EQ(clean->tabs.size(), 1u);
  EXPECT_EQ(clean->tabs[0].path, "untitled-1");
}

TEST_F(AppWindow, RecentFilesRecordEveryOpenNewestFirst) {
  temp.write("p/a.txt", "a\n");
  temp.write("p/b.txt", "b\n");
  launch(temp / "p", fs::path("a.txt"));
  root()->open_path("b.txt");
  idle();
  // Opening a.txt again moves it to the front without listing it twice.
  root()->open_path("a.txt");
  idle();
  RecentFiles recent = RecentFiles::read();
  auto files = recent.files_for((temp / "p").native());
  EXPECT_EQ(std::vector<std::string>(files.begin(), files.end()), (std::vector<std::string>{"a.txt", "b.txt"}));
}

}  // namespace
}  // namespace vyr
