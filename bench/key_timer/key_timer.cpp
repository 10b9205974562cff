// Times keys from outside the program: presses each key through the X server's test extension and
// waits for the window's next drawing to reach the server (a damage report on the window), on this
// process's clock. The figure holds everything the user waits for: the key's trip through the
// server, the program's queue and work, the drawing and the present.
//
//   vyr-key-timer --window ID [--pause MS] [--timeout MS] KEY...
//
// KEY is a keysym name ("a", "space", "Return", "Down"), optionally with modifiers ("ctrl+p").
// Prints one line per key: the microseconds from the press to the window's first new drawing, or
// "none" when it drew nothing within the timeout (10 s). The keys go one at a time: the next is
// pressed a pause (default 50 ms) after the previous one drew. A summary goes to stderr.
//
// The window must have the keyboard focus (e.g. `xdotool windowfocus --sync ID`). Any drawing
// counts: a frame the program draws after the press for another reason (a late answer to an
// earlier key) ends the wait too, so the pause should outlast such work. Under a compositing
// window manager the damage marks the window's own picture, one composite before the screen.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct CloseDisplay {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, CloseDisplay>;

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "vyr-key-timer: %s\n", message.c_str());
  std::exit(2);
}

struct Options {
  ::Window window = 0;
  std::chrono::milliseconds pause = 50ms;
  std::chrono::milliseconds timeout = 10s;
  std::vector<std::string> keys;
};

unsigned long parse_number(std::string_view text, const char* what) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  unsigned long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    fail(std::string("not a number for ") + what + ": " + std::string(text));
  }
  return value;
}

Options parse(std::span<char*> args) {
  Options out;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    auto value = [&](const char* what) {
      if (i + 1 >= args.size()) fail(std::string(what) + " needs a value");
      return parse_number(args[++i], what);
    };
    if (arg == "--window") {
      out.window = value("--window");
    } else if (arg == "--pause") {
      out.pause = std::chrono::milliseconds(value("--pause"));
    } else if (arg == "--timeout") {
      out.timeout = std::chrono::milliseconds(value("--timeout"));
    } else if (arg.starts_with("--")) {
      fail("unknown option " + std::string(arg));
    } else {
      out.keys.emplace_back(arg);
    }
  }
  if (out.window == 0) fail("usage: vyr-key-timer --window ID [--pause MS] [--timeout MS] KEY...");
  return out;
}

// The key codes of one press: modifiers first, the key last.
std::vector<KeyCode> key_codes(Display* display, std::string_view spec) {
  std::vector<KeyCode> codes;
  for (;;) {
    auto plus = spec.find('+');
    // A lone "+" or one at the end is the key itself.
    std::string_view part = plus == std::string_view::npos || plus + 1 == spec.size() ? spec : spec.substr(0, plus);
    std::string name(part);
    if (part != spec) {
      if (name == "ctrl") name = "Control_L";
      if (name == "shift") name = "Shift_L";
      if (name == "alt") name = "Alt_L";
    }
    KeySym sym = XStringToKeysym(name.c_str());
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (code == 0) fail("no key for " + name);
    codes.push_back(code);
    if (part == spec) return codes;
    spec.remove_prefix(plus + 1);
  }
}

class DamageWatch {
 public:
  DamageWatch(Display* display, ::Window window) : display_(display) {
    int error_base = 0;
    if (!XDamageQueryExtension(display, &event_base_, &error_base)) fail("the X server has no damage extension");
    damage_ = XDamageCreate(display, window, XDamageReportNonEmpty);
    XSync(display, False);
  }
  ~DamageWatch() { XDamageDestroy(display_, damage_); }
  DamageWatch(const DamageWatch&) = delete;
  DamageWatch& operator=(const DamageWatch&) = delete;

  // Forgets every drawing so far: the next one is reported anew.
  void reset() {
    XDamageSubtract(display_, damage_, None, None);
    XSync(display_, False);
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
    }
  }

  // When the window's next drawing was reported, or nothing by the deadline.
  std::optional<Clock::time_point> wait(Clock::time_point deadline) {
    for (;;) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == event_base_ + XDamageNotify) return Clock::now();
      }
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd connection{ConnectionNumber(display_), POLLIN, 0};
      ::poll(&connection, 1, static_cast<int>(left));
    }
  }

 private:
  Display* display_;
  int event_base_ = 0;
  Damage damage_ = 0;
};

void press(Display* display, const std::vector<KeyCode>& codes, bool down) {
  if (down) {
    for (KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
  } else {
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) XTestFakeKeyEvent(display, *code, False, CurrentTime);
  }
  XFlush(display);
}

double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  size_t rank = static_cast<size_t>(share * static_cast<double>(values.size()) + 0.999999);
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

}  // namespace

int main(int argc, char** argv) {
  Options options = parse(std::span(argv + 1, static_cast<size_t>(argc - 1)));
  DisplayHandle display(XOpenDisplay(nullptr));
  if (!display) fail("cannot open the display");
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display.get(), &event, &error, &major, &minor)) fail("the X server has no test extension");
  std::vector<std::vector<KeyCode>> presses;
  for (const auto& key : options.keys) presses.push_back(key_codes(display.get(), key));

  DamageWatch damage(display.get(), options.window);
  std::vector<double> drawn_ms;
  size_t missed = 0;
  for (const auto& codes : presses) {
    damage.reset();
    auto pressed = Clock::now();
    press(display.get(), codes, true);
    auto drawn = damage.wait(pressed + options.timeout);
    press(display.get(), codes, false);
    if (drawn) {
      auto us = std::chrono::duration_cast<std::chrono::microseconds>(*drawn - pressed).count();
      std::printf("%lld\n", static_cast<long long>(us));
      drawn_ms.push_back(static_cast<double>(us) / 1000);
    } else {
      std::printf("none\n");
      ++missed;
    }
    std::fflush(stdout);
    std::this_thread::sleep_for(options.pause);
  }
  if (!drawn_ms.empty()) {
    std::fprintf(stderr, "%zu keys drew: median %.2f ms, p95 %.2f ms, max %.2f ms\n", drawn_ms.size(),
                 percentile(drawn_ms, 0.5), percentile(drawn_ms, 0.95), percentile(drawn_ms, 1.0));
  }
  if (missed > 0) std::fprintf(stderr, "%zu keys drew nothing within %lld ms\n", missed,
                               static_cast<long long>(options.timeout.count()));
  return 0;
}
