// File panels through a fake helper on PATH: argument lists, answers, cancel, and no helper.

#include "ui/platform/sdl/file_panels.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace vyr::ui {
namespace {

namespace fs = std::filesystem;

TEST(PanelCommand, ArgumentListsForEachHelper) {
  using K = PanelRequest::Kind;
  struct Case {
    const char* tool;
    PanelRequest request;
    std::vector<std::string> argv;
  };
  // The argument vectors are compared whole, so the order of flags counts as well as their text.
  // Paths with spaces carry no quotes because a vector element is one argument. A save folder
  // without a file name ends in a slash ("/w/my dir" becomes "/w/my dir/"), while a name is joined
  // on ("/w/my dir/a b.rs"). For kdialog the start folder is positional, so an open request
  // without one passes ".".
  const Case cases[] = {
      {"zenity", {K::Open, {true, false, true}, {}}, {"zenity", "--file-selection", "--multiple", "--separator=\n"}},
      {"zenity", {K::Open, {false, true, false}, {}}, {"zenity", "--file-selection", "--directory"}},
      {"zenity", {K::Open, {true, false, false, "Open"}, {}}, {"zenity", "--file-selection", "--ok-label=Open"}},
      {"zenity",
       {K::Save, {}, "/w/my dir"},
       {"zenity", "--file-selection", "--save", "--confirm-overwrite", "--filename=/w/my dir/"}},
      {"zenity",
       {K::Save, {}, "/w/my dir", "a b.rs"},
       {"zenity", "--file-selection", "--save", "--confirm-overwrite", "--filename=/w/my dir/a b.rs"}},
      {"kdialog", {K::Open, {true, false, true}, {}}, {"kdialog", "--getopenfilename", ".", "--multiple", "--separate-output"}},
      {"kdialog", {K::Open, {false, true, false}, "/w"}, {"kdialog", "--getexistingdirectory", "/w"}},
      {"kdialog", {K::Save, {}, "/w"}, {"kdialog", "--getsavefilename", "/w/"}},
      {"kdialog", {K::Save, {}, "/w", "x.rs"}, {"kdialog", "--getsavefilename", "/w/x.rs"}},
  };
  for (const auto& c : cases) EXPECT_EQ(panel_command(c.tool, c.request), c.argv) << c.tool;
  // Both line endings are accepted, the blank last line yields no path, and the space inside a
  // name is kept.
  EXPECT_EQ(parse_panel_output("/a b/c.rs\n/d.rs\r\n\n"), (std::vector<fs::path>{"/a b/c.rs", "/d.rs"}));
}

// Answers arrive through the poster on the panel's thread; the test plays the UI thread.
class Panels : public ::testing::Test {
 protected:
  // The process id keeps parallel runs apart, and the folder is emptied first in case an earlier
  // process had the same id. PATH then names this folder alone, so a helper installed on the
  // machine cannot be picked up.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vyr-panels-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    ::setenv("PATH", dir_.c_str(), 1);
    ::unsetenv("XDG_CURRENT_DESKTOP");
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    fs::remove_all(dir_);
  }
  // A zenity that writes its arguments, one a line, and answers as told.
  void fake_zenity(const std::string& body) {
    fs::path script = dir_ / "zenity";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // anything runs it. With PATH narrowed to the test folder, `body` has to get by with shell
    // builtins such as echo, printf and exit.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (dir_ / "args").string()
                          << "'\n" << body << "\n";
    ::chmod(script.c_str(), 0755);
  }
  std::string recorded_args() const {
    std::ifstream in(dir_ / "args");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The outer optional tells whether the callback ran, the inner one whether paths were chosen. A
  // cancel therefore sets `answer` to an engaged optional holding nullopt, which passes the check
  // below and is returned as nullopt.
  PathsAnswer ask(const PanelRequest& request) {
    std::optional<PathsAnswer> answer;
    {
      FilePanels panels([this](std::function<void()> task) {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        posted_.notify_all();
      });
      panels.show(request, [&](PathsAnswer a) { answer = std::move(a); });
      std::unique_lock lock(mutex_);
      // The predicate also covers a task posted before the wait begins. After 30 seconds without a
      // task the wait gives up and the check on `answer` fails.
      posted_.wait_for(lock, std::chrono::seconds(30), [&] { return !tasks_.empty(); });
    }
    // The tasks run on the test's thread once the panels are destroyed. They are read without the
    // lock, so no post may come after that destructor.
    for (auto& t : tasks_) t();
    tasks_.clear();
    EXPECT_TRUE(answer) << "the answer must come through the poster";
    return answer.value_or(std::nullopt);
  }

  fs::path dir_;
  std::string old_path_;
  // Guards tasks_ while a panel can still post to it.
  std::mutex mutex_;
  std::condition_variable posted_;
  std::vector<std::function<void()>> tasks_;
};

TEST_F(Panels, KdialogFirstOnKdeZenityFirstElsewhereEitherWhenAlone) {
  struct Case {
    const char* desktop;  // XDG_CURRENT_DESKTOP; null: unset
    std::vector<std::string> installed;
    std::optional<std::string> tool;
  };
  const Case cases[] = {
      {nullptr, {"zenity", "kdialog"}, "zenity"},
      {"GNOME", {"zenity", "kdialog"}, "zenity"},
      {"KDE", {"zenity", "kdialog"}, "kdialog"},
      {"ubuntu:KDE", {"zenity", "kdialog"}, "kdialog"},
      {"KDE", {"zenity"}, "zenity"},
      {nullptr, {"kdialog"}, "kdialog"},
      {"KDE", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Both names are removed first so that a helper from the previous row cannot satisfy this one;
    // removing a file that is not there is no error.
    for (const char* tool : {"zenity", "kdialog"}) fs::remove(dir_ / tool);
    for (const auto& tool : c.installed) {
      std::ofstream(dir_ / tool) << "#!/bin/sh\n";
      ::chmod((dir_ / tool).c_str(), 0755);
    }
    if (c.desktop) {
      ::setenv("XDG_CURRENT_DESKTOP", c.desktop, 1);
    } else {
      ::unsetenv("XDG_CURRENT_DESKTOP");
    }
    EXPECT_EQ(find_panel_tool(), c.tool) << (c.desktop ? c.desktop : "no desktop") << " with " << c.installed.size()
                                         << " helpers";
    // The two functions must agree: the message is there exactly when no tool is found.
    EXPECT_EQ(missing_panel_tool(),
              c.tool ? std::nullopt : std::optional<std::string>("neither zenity nor kdialog is installed"));
  }
  ::unsetenv("XDG_CURRENT_DESKTOP");
}

TEST_F(Panels, ChosenPathsComeBackAndArgumentsArriveIntact) {
  fake_zenity("printf '/w/a b.rs\\n/w/c.rs\\n'");
  auto answer = ask({PanelRequest::Kind::Open, {true, false, true}, {}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, (std::vector<fs::path>{"/w/a b.rs", "/w/c.rs"}));
  // The separator argument itself ends in a newline and the script adds another after it, hence
  // the two at the end.
  EXPECT_EQ(recorded_args(), "--file-selection\n--multiple\n--separator=\n\n");

  fake_zenity("echo /w/new.rs");
  answer = ask({PanelRequest::Kind::Save, {}, "/w/it's; here"});
  EXPECT_NE(recorded_args().find("--filename=/w/it's; here/\n"), std::string::npos) << "no shell sees the path";
}

TEST_F(Panels, CancelAndMissingHelperAnswerNothing) {
  fake_zenity("exit 1");
  // A helper that exits with a failure status counts as a cancel, not as an empty list of paths.
  EXPECT_FALSE(ask({PanelRequest::Kind::Open, {}, {}}));

  fs::remove(dir_ / "zenity");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(ask({PanelRequest::Kind::Open, {}, {}}));
  std::string err = ::testing::internal::GetCapturedStderr();
  // The whole of stderr is compared, so the message has to appear once and nothing else with it.
  EXPECT_EQ(err, "vyr: cannot show a file panel: neither zenity nor kdialog is installed\n");
}

}  // namespace
}  // namespace vyr::ui
