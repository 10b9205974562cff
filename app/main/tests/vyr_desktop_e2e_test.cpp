// The real `vyr` program on the desktop backend under a virtual X server (the test runs inside
// xvfb-run): a window for a folder, a file handed over by a second start, the screenshot, and
// quitting from the keyboard.

#include "desktop_e2e.hpp"

namespace vyr {
namespace {

using namespace desktop_e2e;

class VyrDesktop : public VyrDesktopFixture {
 protected:
  VyrDesktop() : VyrDesktopFixture("vyr_desktop_e2e") {}

  void SetUp() override {
    VyrDesktopFixture::SetUp();
    temp.write("proj/README.md", "# readme\n");
    // A file whose text covers a large part of the code area once it is shown.
    std::string blocks;
    for (int i = 0; i < 30; ++i) blocks += repeat("\u2588", 48) + "\n";
    temp.write("proj/handed.txt", blocks);
  }

  static std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  }
};

TEST_F(VyrDesktop, ASecondStartOpensItsFileAsATabOfTheFirstWindowAndCtrlQQuits) {
  Child first = start({(temp / "proj").string()});

  std::string id = the_window();
  ASSERT_FALSE(id.empty());
  Rect window = geometry(id);
  ASSERT_GT(window.w, 200);
  ASSERT_GT(window.h, 200);

  Pixels before(settled_screenshot("before", window), window);
  ASSERT_TRUE(before.valid());
  uint32_t bg = before.background();
  size_t ink_before = before.ink(bg);
  EXPECT_GT(ink_before, 0u) << "the window draws something";

  // The second start hands its file to the first through the instance socket and leaves.
  Child second = start({(temp / "proj/handed.txt").string()});
  auto handed = second.wait();
  ASSERT_TRUE(handed);
  EXPECT_TRUE(handed->success());
  EXPECT_EQ(trimmed(command_output({"xdotool", "search", "--onlyvisible", "--class", "^vyr$"})), id) << "no second window";

  Pixels after(settled_screenshot("after", window, ink_before), window);
  ASSERT_TRUE(after.valid());
  EXPECT_EQ(after.background(), bg);
  // The handed file's block characters now fill a good part of the window: it is the active tab.
  EXPECT_GT(after.ink(bg), ink_before + after.area() / 20)
      << "ink before " << ink_before << ", after " << after.ink(bg) << " of " << after.area();

  // Quit asks first; Return takes the default answer, "Quit".
  command_output({"xdotool", "windowfocus", "--sync", id});
  command_output({"xdotool", "key", "ctrl+q"});
  Pixels asking(settled_screenshot("quit_prompt", window, after.ink(bg)), window);
  EXPECT_NE(asking.ink(bg), after.ink(bg)) << "the quit prompt is drawn";
  auto still = first.try_wait();
  ASSERT_TRUE(still);
  EXPECT_FALSE(still->has_value()) << "quit without asking";
  command_output({"xdotool", "key", "Return"});

  std::optional<ExitStatus> status = exit_within(first, 20s);
  ASSERT_TRUE(status) << "still running after Ctrl+Q and Return";
  EXPECT_EQ(status->code, 0) << "signal " << status->signal.value_or(0);
}

}  // namespace
}  // namespace vyr
