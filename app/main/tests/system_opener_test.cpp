// Files for other programs and the download page go to the system opener, found on PATH; a
// fake opener records what it was given.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/testing/temp_dir.hpp"
#include "main/launch.hpp"
#include "main/updater.hpp"
#include "ui/platform/headless/headless_platform.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

class SystemOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    auto script = temp.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$VYR_OPENER_LOG\"\n");
    ::chmod(script.c_str(), 0755);
    old_path = std::getenv("PATH");
    setenv("PATH", ((temp / "bin").native() + ":" + old_path).c_str(), 1);
    setenv("VYR_OPENER_LOG", (temp / "opened").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
  }
  void TearDown() override { setenv("PATH", old_path.c_str(), 1); }

  // The opener runs on its own; wait until it has written what it expects to write.
  std::string opened_lines(size_t count) const {
    for (int i = 0; i < 500; ++i) {
      std::string text = testing::read_file(temp / "opened");
      if (std::ranges::count(text, '\n') >= static_cast<std::ptrdiff_t>(count)) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return testing::read_file(temp / "opened");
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
  OpenRequest request = first_open_request({}, temp / "p", {});
  auto root = open_workspace_window(app, request.settings, request);
  root->open_path("Photo.PNG");
  root->open_path(temp / "p/doc.pdf");
  root->open_path(temp / "p/tmp/var/folders/x.txt");  // a temp folder, but text: a tab
  platform.run_until_idle(app);
  EXPECT_EQ(opened_lines(2), (temp / "p/Photo.PNG").native() + "\n" + (temp / "p/doc.pdf").native() + "\n");
  ASSERT_EQ(root->tabs.size(), 2u);
  EXPECT_EQ(root->tabs[1].path, "tmp/var/folders/x.txt");
}

TEST_F(SystemOpener, UpdateCheckOffersTheDownloadPage) {
  fs::create_directory(temp / "p");
  OpenRequest request = first_open_request({}, temp / "p", {});
  auto root = open_workspace_window(app, request.settings, request);
  ui::Window& window = *root->window();
  check_for_updates(window, app);
  platform.run_until_idle(app);
  ASSERT_NE(window.current_prompt(), nullptr);
  EXPECT_EQ(window.current_prompt()->message, "vyr Updates");
  EXPECT_EQ(window.current_prompt()->answers, (std::vector<std::string>{"Cancel", "Download"}));
  window.answer_prompt(1);
  platform.run_until_idle(app);
  EXPECT_EQ(opened_lines(1), std::string(kDownloadPage) + "\n");
}

}  // namespace
}  // namespace vyr
