// The real `vyr` program on the desktop backend under a virtual X server (the test runs inside
// xvfb-run): a window for a folder, a file handed over by a second start, the screenshot, quitting
// from the keyboard, and the header moving and zooming the window under a window manager.

#include <signal.h>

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

  // A window manager in the virtual X server (jwm: small, and it moves windows on request), running
  // once it has taken over the screen.
  Child start_window_manager() {
    fs::path config = temp.write("jwmrc", "<?xml version=\"1.0\"?>\n<JWM>\n</JWM>\n");
    SpawnOptions options;
    options.argv = {"jwm", "-f", config.string()};
    options.stdin_mode = Stdio::Null;
    auto wm = spawn(options);
    if (!wm) throw std::runtime_error("cannot start jwm (scripts/setup installs it): " + wm.error());
    bool managing = wait_until([] {
      auto desktops = run_to_completion({"xdotool", "get_num_desktops"});
      return desktops && desktops->status.success();
    });
    EXPECT_TRUE(managing) << "jwm did not take over the screen";
    return std::move(*wm);
  }

  // Presses the primary button at `from` (window coordinates) and moves the pointer by `by` while
  // the program is stopped, as a busy program would be: the window manager takes over only once the
  // program has handed it the press, and must then still move the window from where it was pressed.
  // The pointer is nudged until the window has been moved to `moved_to`, then released.
  void drag(Child& app, const std::string& id, std::pair<int, int> from, std::pair<int, int> by, Rect moved_to) {
    command_output({"xdotool", "mousemove", "--window", id, std::to_string(from.first), std::to_string(from.second)});
    ::kill(app.pid(), SIGSTOP);
    command_output({"xdotool", "mousedown", "1"});
    command_output({"xdotool", "mousemove_relative", "--", std::to_string(by.first), std::to_string(by.second)});
    ::kill(app.pid(), SIGCONT);
    wait_until([&] {
      Rect now = geometry(id);
      if (now.x == moved_to.x && now.y == moved_to.y) return true;
      command_output({"xdotool", "mousemove_relative", "--", "1", "0"});
      command_output({"xdotool", "mousemove_relative", "--", "-1", "0"});
      return false;
    });
    command_output({"xdotool", "mouseup", "1"});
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
  // Outside the rounded corners shows what the window is cleared to: black, never a light speck.
  for (auto [x, y] : {std::pair{0, 0}, {window.w - 1, 0}, {0, window.h - 1}, {window.w - 1, window.h - 1}}) {
    EXPECT_EQ(before.at(x, y), 0u) << "corner " << x << "," << y;
  }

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
  Pixels asking(screenshot_showing("quit_prompt", window,
                                   [&](const Pixels& p) {
                                     return prompt_button_pixels(p) > prompt_button_pixels(after) + kPromptButtonPixels;
                                   }),
                window);
  EXPECT_GT(prompt_button_pixels(asking), prompt_button_pixels(after) + kPromptButtonPixels)
      << "the quit prompt is drawn";
  auto still = first.try_wait();
  ASSERT_TRUE(still);
  EXPECT_FALSE(still->has_value()) << "quit without asking";
  command_output({"xdotool", "key", "Return"});

  std::optional<ExitStatus> status = exit_within(first, 20s);
  ASSERT_TRUE(status) << "still running after Ctrl+Q and Return";
  EXPECT_EQ(status->code, 0) << "signal " << status->signal.value_or(0);
}

TEST_F(VyrDesktop, DraggingTheHeaderMovesTheWindowAndADoubleClickThereZoomsIt) {
  Child wm = start_window_manager();
  Child app = start({(temp / "proj").string()});
  std::string id = the_window();
  ASSERT_FALSE(id.empty());
  Rect before = geometry(id);
  Pixels drawn(settled_screenshot("before_drag", before), before);
  ASSERT_GT(drawn.ink(drawn.background()), 0u) << "the window draws its header";

  // The header runs along the top of the window; its middle holds the folder's name.
  std::pair<int, int> header{before.w / 2, 12};
  Rect expected{before.x + 100, before.y + 70, before.w, before.h};
  drag(app, id, header, {100, 70}, expected);
  Rect moved = geometry(id);
  EXPECT_EQ(moved.x, expected.x) << "the window follows the pointer";
  EXPECT_EQ(moved.y, expected.y);
  EXPECT_EQ(moved.w, before.w) << "moved, not resized";
  screenshot("after_drag");

  // The press that started the move was given up to the window manager; the next ones still count.
  // The pointer goes into the code area and back, as a hand would, so the program sees where it is
  // now that the window has moved.
  command_output({"xdotool", "mousemove", "--window", id, std::to_string(header.first), "300"});
  command_output({"xdotool", "mousemove", "--window", id, std::to_string(header.first), std::to_string(header.second)});
  command_output({"xdotool", "click", "--repeat", "2", "--delay", "100", "1"});
  EXPECT_TRUE(wait_until([&] { return geometry(id).w > before.w; })) << "a double click on the header zooms the window";
  screenshot("zoomed");
}

}  // namespace
}  // namespace vyr
