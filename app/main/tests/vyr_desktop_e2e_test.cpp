// The real `vyr` program on the desktop backend under a virtual X server (the test runs inside
// xvfb-run): a window for a folder, a file handed over by a second start, the screenshot, and
// quitting from the keyboard.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "base/process.hpp"
#include "base/testing/command_output.hpp"
#include "base/testing/temp_dir.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::command_output;
using testing::trimmed;

std::map<std::string, std::string> shell_vars(const std::string& text) {
  std::map<std::string, std::string> vars;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (auto eq = line.find('='); eq != std::string::npos) vars[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return vars;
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
      uint32_t c = rgb(i);
      int diff = 0;
      for (int shift : {0, 8, 16}) diff = std::max(diff, std::abs(int((c >> shift) & 0xff) - int((bg >> shift) & 0xff)));
      if (diff > 96) ++n;
    }
    return n;
  }
  size_t area() const { return static_cast<size_t>(w_) * h_; }

 private:
  uint32_t rgb(size_t i) const {
    auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(data_[i + k])); };
    return b(0) << 16 | b(1) << 8 | b(2);
  }
  int w_, h_;
  std::string data_;
};

class VyrDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under xvfb-run";
    fs::create_directory(temp / "run");
    fs::permissions(temp / "run", fs::perms::owner_all);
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

  // `vyr ARGS` with settings, recent files and the instance socket inside the temp folder.
  Child start(std::vector<std::string> args) {
    SpawnOptions options;
    options.argv = {VYR_BINARY};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.env = {{"HOME", temp.path().string()},
                   {"XDG_CONFIG_HOME", (temp / "config").string()},
                   {"XDG_RUNTIME_DIR", (temp / "run").string()}};
    options.stdin_mode = Stdio::Null;
    auto child = spawn(options);
    if (!child) throw std::runtime_error(child.error());
    return std::move(*child);
  }

  fs::path screenshot(const std::string& name) {
    fs::path shot = fs::current_path() / ("vyr_desktop_e2e_" + name + ".png");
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

  testing::TempDir temp;
};

TEST_F(VyrDesktop, ASecondStartOpensItsFileAsATabOfTheFirstWindowAndCtrlQQuits) {
  Child first = start({(temp / "proj").string()});

  std::string id = trimmed(command_output({"xdotool", "search", "--sync", "--onlyvisible", "--class", "^vyr$"}));
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(id.find('\n'), std::string::npos) << "one window";
  auto geometry = shell_vars(command_output({"xdotool", "getwindowgeometry", "--shell", id}));
  Rect window{std::stoi(geometry["X"]), std::stoi(geometry["Y"]), std::stoi(geometry["WIDTH"]), std::stoi(geometry["HEIGHT"])};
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

  std::optional<ExitStatus> status;
  for (int i = 0; i < 200 && !status; ++i) {
    std::this_thread::sleep_for(100ms);
    auto polled = first.try_wait();
    ASSERT_TRUE(polled);
    status = *polled;
  }
  ASSERT_TRUE(status) << "still running after Ctrl+Q and Return";
  EXPECT_EQ(status->code, 0) << "signal " << status->signal.value_or(0);
}

}  // namespace
}  // namespace vyr
