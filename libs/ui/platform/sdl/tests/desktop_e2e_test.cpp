// The demo program on the real desktop backend under a virtual X server (the test runs inside
// xvfb-run): typing, a bound chord, a click, the clipboard, a screenshot, and a path handed
// over by a second instance; and the X error handler that keeps a late event to a closed window from
// ending the process.

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "base/process.hpp"
#include "base/testing/command_output.hpp"
#include "base/testing/deadline.hpp"
#include "base/testing/temp_dir.hpp"
#include "ui/platform/sdl/x11_errors.hpp"

// Last: its macros would rename words in the headers above.
#include <X11/Xlib.h>

namespace vyr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::command_output;
using testing::shell_vars;
using testing::trimmed;

// The demo, with its standard output read line by line.
class Demo {
 public:
  Demo(const fs::path& runtime_dir, std::vector<std::string> args) {
    SpawnOptions options;
    options.argv = {std::getenv("VYR_UI_DEMO")};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.env = {{"XDG_RUNTIME_DIR", runtime_dir.string()}};
    options.stdout_mode = Stdio::Pipe;
    auto child = spawn(options);
    if (!child) throw std::runtime_error(child.error());
    child_.emplace(std::move(*child));
    out_ = child_->take_stdout();
  }

  // The rest of the first line starting with `prefix`; empty when none came in time.
  std::string wait_for(const std::string& prefix) {
    auto deadline = std::chrono::steady_clock::now() + vyr::testing::kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      size_t nl;
      while ((nl = buffer_.find('\n')) != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        seen_ += line + "\n";
        if (line.starts_with(prefix)) return line.substr(prefix.size());
      }
      pollfd p{out_.get(), POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char chunk[1024];
      ssize_t n = ::read(out_.get(), chunk, sizeof chunk);
      if (n <= 0) break;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
    ADD_FAILURE() << "no \"" << prefix << "\" from the demo; it said:\n" << seen_;
    return {};
  }
  Child& child() { return *child_; }

 private:
  std::optional<Child> child_;
  UniqueFd out_;
  std::string buffer_, seen_;
};

std::pair<int, int> two_ints(const std::string& s) {
  std::istringstream in(s);
  int x = 0, y = 0;
  in >> x >> y;
  return {x, y};
}

std::string pixel(const fs::path& png, int x, int y) {
  return trimmed(command_output({"/usr/bin/convert", png.string(), "-format",
                      "%[hex:p{" + std::to_string(x) + "," + std::to_string(y) + "}]", "info:"}))
      .substr(0, 6);
}

double darkest_in(const fs::path& png, int x, int y, int w, int h) {
  std::string crop = std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y);
  return std::stod(trimmed(command_output({"/usr/bin/convert", png.string(), "-crop", crop, "-format", "%[fx:minima.intensity]", "info:"})));
}

TEST(DesktopEndToEnd, TypeChordClickClipboardScreenshotAndSecondInstance) {
  ASSERT_TRUE(std::getenv("DISPLAY")) << "run under xvfb-run";
  testing::TempDir runtime;
  Demo demo(runtime.path(), {});
  ASSERT_EQ(demo.wait_for("renderer: ").empty(), false);
  auto button = two_ints(demo.wait_for("button: "));
  auto swatch = two_ints(demo.wait_for("swatch: "));
  auto text = two_ints(demo.wait_for("text: "));
  demo.wait_for("ready");

  std::string id = trimmed(command_output({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^vyr demo$"}));
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(id.find('\n'), std::string::npos) << "one window";
  // The window class is the app id the desktop file names.
  EXPECT_NE(("\n" + command_output({"xdotool", "search", "--class", "^vyr$"})).find("\n" + id + "\n"), std::string::npos);
  command_output({"xdotool", "windowfocus", "--sync", id});

  // "é" is on no key of the server's keymap. xdotool would map it onto a spare key for the moment
  // of its press only; a client that, under load, reads the new mapping after it was undone finds
  // no symbol there and loses the char. A key of its own for the rest of the run makes it a key
  // like any other. Mapped only now that the demo is connected: the server resets its keymap
  // whenever its last client leaves.
  command_output({"xmodmap", "-e", "keycode any = eacute"});
  command_output({"xdotool", "type", "--delay", "60", "héllo"});
  command_output({"xdotool", "key", "--delay", "60", "ctrl+k"});
  EXPECT_EQ(demo.wait_for("copied: "), "héllo") << "typed text, and the chord typed no \"k\"";
  EXPECT_EQ(command_output({"xclip", "-o", "-selection", "clipboard"}), "héllo");

  command_output({"xdotool", "mousemove", "--window", id, std::to_string(button.first), std::to_string(button.second), "click", "1"});
  demo.wait_for("painted");
  command_output({"xdotool", "mousemove", "--window", id, "5", "390"});  // off the button, so no hover tint remains

  // A later instance hands its path over and leaves.
  Demo second(runtime.path(), {"/tmp/vyr e2e/file one.rs"});
  auto status = second.child().wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->success());
  EXPECT_EQ(demo.wait_for("opened: "), "/tmp/vyr e2e/file one.rs");

  auto geometry = shell_vars(command_output({"xdotool", "getwindowgeometry", "--shell", id}));
  int wx = std::stoi(geometry["X"]), wy = std::stoi(geometry["Y"]);
  fs::path shot = fs::current_path() / "desktop_e2e.png";
  command_output({"import", "-window", "root", shot.string()});
  EXPECT_EQ(pixel(shot, wx + swatch.first, wy + swatch.second), "18A058") << "the clicked button painted the swatch";
  EXPECT_EQ(pixel(shot, wx + swatch.first, wy + swatch.second + 100), "FFFFFF") << "the window's background";
  EXPECT_LT(darkest_in(shot, wx + text.first, wy + text.second - 8, 60, 16), 0.4) << "the typed text is drawn";

  command_output({"xdotool", "key", "ctrl+q"});
  demo.wait_for("bye");
  auto end = demo.child().wait();
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->success());
}

int errors_passed_on = 0;
int count_error(Display*, XErrorEvent*) {
  ++errors_passed_on;
  return 0;
}

TEST(X11Errors, AnEventToAVanishedWindowPassesAndOtherErrorsGoOn) {
  ASSERT_TRUE(std::getenv("DISPLAY")) << "run under xvfb-run";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_TRUE(display);
  XSetErrorHandler(count_error);
  ui::let_events_to_vanished_windows_pass();
  ::Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(display, gone);

  XEvent wake{};
  wake.xclient.type = ClientMessage;
  wake.xclient.window = gone;
  wake.xclient.format = 32;
  XSendEvent(display, gone, False, NoEventMask, &wake);
  XSync(display, False);
  EXPECT_EQ(errors_passed_on, 0) << "the send to a closed window passed";

  XMapWindow(display, gone);
  XSync(display, False);
  EXPECT_EQ(errors_passed_on, 1) << "any other error reaches the handler found before";

  XCloseDisplay(display);
  XSetErrorHandler(nullptr);
}

}  // namespace
}  // namespace vyr
