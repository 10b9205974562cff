// Files for other programs and the download page go to the system opener, found on PATH; a
// fake opener records what it was given.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>

#include "base/testing/temp_dir.hpp"
#include "desktop/updater.hpp"
#include "main/launch.hpp"
#include "ui/platform/headless/headless_platform.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

class SystemOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each start records its arguments in a file of its own, complete once it has its name: starts
    // run at the same time and finish in any order.
    auto script = temp.write("bin/xdg-open",
                             "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$VYR_OPENER_LOG/.$$\" && "
                             "mv \"$VYR_OPENER_LOG/.$$\" \"$VYR_OPENER_LOG/$$\"\n");
    ::chmod(script.c_str(), 0755);
    fs::create_directory(temp / "opened");
    old_path = std::getenv("PATH");
    setenv("PATH", ((temp / "bin").native() + ":" + old_path).c_str(), 1);
    setenv("VYR_OPENER_LOG", (temp / "opened").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
  }
  void TearDown() override { setenv("PATH", old_path.c_str(), 1); }

  // The arguments of the opener's starts, once `count` starts have finished (the deadline only
  // keeps a broken opener from hanging the test).
  std::multiset<std::string> opened(size_t count) const {
    auto finished = [&] {
      std::vector<fs::path> files;
      for (const auto& entry : fs::directory_iterator(temp / "opened")) {
        if (!entry.path().filename().native().starts_with('.')) files.push_back(entry.path());
      }
      return files;
    };
    for (int i = 0; i < 3000 && finished().size() < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::multiset<std::string> args;
    for (const auto& file : finished()) {
      std::istringstream lines(testing::read_file(file));
      for (std::string line; std::getline(lines, line);) args.insert(line);
    }
    return args;
  }

  testing::TempDir temp;
  std::string old_path;
  ui::HeadlessPlatform platform;
  ui::App app{platform};
};

TEST_F(SystemOpener, OnlyTheListedBinaryTypesLeaveTheEditor) {
  temp.write("p/README.md", "r\n");  // a first tab, so the initial load leaves the tabs alone
  temp.write("p/notes.txt", "n\n");
  temp.write("p/Photo.PNG", "png");
  temp.write("p/tmp/var/folders/x.txt", "t\n");
  OpenRequest request = first_open_request({}, temp / "p");
  auto root = open_workspace_window(app, std::make_shared<Settings>(), request);
  root->open_path("Photo.PNG");
  root->open_path(temp / "p/doc.pdf");
  root->open_path(temp / "p/tmp/var/folders/x.txt");  // a temp folder, but text: a tab
  platform.run_until_idle(app);
  EXPECT_EQ(opened(2), (std::multiset<std::string>{(temp / "p/Photo.PNG").native(), (temp / "p/doc.pdf").native()}));
  ASSERT_EQ(root->tabs.size(), 2u);
  EXPECT_EQ(root->tabs[1].path, "tmp/var/folders/x.txt");
}

TEST_F(SystemOpener, UpdateCheckOffersTheDownloadPage) {
  fs::create_directory(temp / "p");
  OpenRequest request = first_open_request({}, temp / "p");
  auto root = open_workspace_window(app, std::make_shared<Settings>(), request);
  ui::Window& window = *root->window();
  check_for_updates(window, app);
  platform.run_until_idle(app);
  ASSERT_NE(window.current_prompt(), nullptr);
  EXPECT_EQ(window.current_prompt()->message, "vyr Updates");
  EXPECT_EQ(window.current_prompt()->answers, (std::vector<std::string>{"Cancel", "Download"}));
  window.answer_prompt(1);
  platform.run_until_idle(app);
  EXPECT_EQ(opened(1), (std::multiset<std::string>{std::string(kDownloadPage)}));
}

}  // namespace
}  // namespace vyr
