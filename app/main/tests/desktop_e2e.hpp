// Helpers shared by the tests that run the real `vyr` program under a virtual X server: reading
// screenshot pixels, and a fixture that starts `vyr` inside a temp folder.

#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <sstream>
#include <thread>

#include "base/process.hpp"
#include "base/testing/command_output.hpp"
#include "base/testing/deadline.hpp"
#include "base/testing/temp_dir.hpp"

namespace vyr::desktop_e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::command_output;
using testing::shell_vars;
using testing::trimmed;

// Polls `done` every 50 ms until it holds or `limit` has passed; whether it held.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = testing::kPatience) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The pixels of one screen area, read back through ImageMagick as binary PPM.
class Pixels {
 public:
  Pixels(const fs::path& png, Rect r) : w_(r.w), h_(r.h) {
    std::string crop = std::to_string(r.w) + "x" + std::to_string(r.h) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y);
    std::string ppm = command_output({"/usr/bin/convert", png.string(), "-crop", crop, "+repage", "-depth", "8", "ppm:-"});
    std::istringstream in(ppm);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    if (magic != "P6" || w != r.w || h != r.h || max != 255) return;
    data_ = ppm.substr(static_cast<size_t>(in.tellg()));
    if (data_.size() != static_cast<size_t>(w) * h * 3) data_.clear();
  }
  bool valid() const { return !data_.empty(); }

  // The most common colour: the window's background.
  uint32_t background() const {
    std::map<uint32_t, size_t> counts;
    for (size_t i = 0; i + 2 < data_.size(); i += 3) ++counts[rgb(i)];
    uint32_t best = 0;
    size_t most = 0;
    for (auto [colour, n] : counts) {
      if (n > most) best = colour, most = n;
    }
    return best;
  }

  // Pixels that stand out clearly from `bg`: drawn text and marks.
  size_t ink(uint32_t bg) const {
    size_t n = 0;
    for (size_t i = 0; i + 2 < data_.size(); i += 3) {
      if (distance(rgb(i), bg) > 96) ++n;
    }
    return n;
  }
  size_t area() const { return static_cast<size_t>(w_) * h_; }
  // The colour at (x, y) of the cropped area, as 0xRRGGBB.
  uint32_t at(int x, int y) const { return rgb((static_cast<size_t>(y) * static_cast<size_t>(w_) + x) * 3); }

  // Pixels within `tolerance` of one of `colours` in every channel.
  size_t count_near(std::initializer_list<uint32_t> colours, int tolerance) const {
    size_t n = 0;
    for (size_t i = 0; i + 2 < data_.size(); i += 3) {
      uint32_t c = rgb(i);
      if (std::ranges::any_of(colours, [&](uint32_t want) { return distance(c, want) <= tolerance; })) ++n;
    }
    return n;
  }
  // The same, counting only the middle third of the area both ways.
  size_t count_near_in_middle(std::initializer_list<uint32_t> colours, int tolerance) const {
    if (!valid()) return 0;
    size_t n = 0;
    for (int y = h_ / 3; y < 2 * h_ / 3; ++y) {
      for (int x = w_ / 3; x < 2 * w_ / 3; ++x) {
        uint32_t c = at(x, y);
        if (std::ranges::any_of(colours, [&](uint32_t want) { return distance(c, want) <= tolerance; })) ++n;
      }
    }
    return n;
  }

 private:
  // The largest difference in one channel.
  static int distance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return most;
  }
  uint32_t rgb(size_t i) const {
    auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(data_[i + k])); };
    return b(0) << 16 | b(1) << 8 | b(2);
  }
  int w_, h_;
  std::string data_;
};

// Pixels of the window prompt's default button, in the light theme's accent or its hover colour. The
// accent also marks the status bar's mode, the active tab and the caret, so only the middle of the
// window counts: the prompt sits there, and plain text drawn there has no accent.
inline size_t prompt_button_pixels(const Pixels& p) { return p.count_near_in_middle({0x8d4200, 0x733600}, 8); }

// The default button of a prompt at scale 1 covers well over this many pixels.
inline constexpr size_t kPromptButtonPixels = 400;

// Starts `vyr` with its settings, recent files and instance socket inside a temp folder; the
// screenshots land in the working folder as `PREFIX_NAME.png`.
class VyrDesktopFixture : public ::testing::Test {
 protected:
  explicit VyrDesktopFixture(std::string shot_prefix) : shot_prefix_(std::move(shot_prefix)) {}

  void SetUp() override {
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under xvfb-run";
    fs::create_directory(temp / "run");
    fs::permissions(temp / "run", fs::perms::owner_all);
  }

  // `vyr ARGS`; `env` is set on top of the temp HOME and XDG folders.
  Child start(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) {
    SpawnOptions options;
    options.argv = {VYR_BINARY};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.env = {{"HOME", temp.path().string()},
                   {"XDG_CONFIG_HOME", (temp / "config").string()},
                   {"XDG_RUNTIME_DIR", (temp / "run").string()}};
    options.env.insert(options.env.end(), env.begin(), env.end());
    options.stdin_mode = Stdio::Null;
    auto child = spawn(options);
    if (!child) throw std::runtime_error(child.error());
    return std::move(*child);
  }

  // The id of the one visible `vyr` window, waiting for it to map; empty when there is not one.
  std::string the_window() {
    std::string id = trimmed(command_output({"xdotool", "search", "--sync", "--onlyvisible", "--class", "^vyr$"}));
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(id.find('\n'), std::string::npos) << "one window";
    return id.find('\n') == std::string::npos ? id : std::string();
  }

  Rect geometry(const std::string& id) {
    auto g = shell_vars(command_output({"xdotool", "getwindowgeometry", "--shell", id}));
    return {std::stoi(g["X"]), std::stoi(g["Y"]), std::stoi(g["WIDTH"]), std::stoi(g["HEIGHT"])};
  }

  fs::path screenshot(const std::string& name) {
    fs::path shot = fs::current_path() / (shot_prefix_ + "_" + name + ".png");
    command_output({"import", "-window", "root", shot.string()});
    return shot;
  }

  // Waits until the window shows something other than `previous` ink and its pixels stop
  // changing between two screenshots; the last screenshot when that never happens.
  fs::path settled_screenshot(const std::string& name, Rect window, size_t previous = 0) {
    fs::path shot;
    std::optional<size_t> last;
    for (int i = 0; i < 40; ++i) {
      std::this_thread::sleep_for(300ms);
      shot = screenshot(name);
      Pixels p(shot, window);
      size_t ink = p.ink(p.background());
      if (ink == previous) continue;
      if (ink == last) break;
      last = ink;
    }
    return shot;
  }

  // The first screenshot whose pixels of `window` satisfy `shown`, or the last one taken when none
  // does within the limit.
  fs::path screenshot_showing(const std::string& name, Rect window, const std::function<bool(const Pixels&)>& shown) {
    fs::path shot;
    wait_until([&] {
      shot = screenshot(name);
      return shown(Pixels(shot, window));
    });
    return shot;
  }

  // The exit status of `child` once it ends within `limit`; nothing when it is still running.
  static std::optional<ExitStatus> exit_within(Child& child, std::chrono::milliseconds limit) {
    std::optional<ExitStatus> status;
    wait_until(
        [&] {
          auto polled = child.try_wait();
          if (polled) status = *polled;
          return !polled || status.has_value();
        },
        limit);
    return status;
  }

  testing::TempDir temp;

 private:
  std::string shot_prefix_;
};

}  // namespace vyr::desktop_e2e
