// The process entry on a desktop without a display: fonts, first window and quit.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "base/testing/temp_dir.hpp"
#include "main/app_main.hpp"
#include "main/bundled_fonts.hpp"
#include "main/launch.hpp"
#include "ui/platform/headless/headless_platform.hpp"
#include "ui/text/text_system.hpp"

namespace vyr {
namespace {

// Reads a font from the source tree, whose root comes from the environment or else from the
// build's VYR_SOURCE_DIR. A file that cannot be opened gives an empty vector, so the comparison
// fails instead of throwing.
std::vector<uint8_t> font_file(const char* name) {
  const char* from_ctest = std::getenv("VYR_TEST_SOURCE_DIR");
  std::string root = from_ctest ? from_ctest : VYR_SOURCE_DIR;
  std::ifstream in(root + "/deps/node_modules/geist/dist/fonts/geist-mono/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(BundledFonts, AreTheFontFilesByteForByteAndRegister) {
  auto regular = geist_mono_regular();
  auto medium = geist_mono_medium();
  EXPECT_EQ(std::vector<uint8_t>(regular.begin(), regular.end()), font_file("GeistMono-Regular.ttf"));
  EXPECT_EQ(std::vector<uint8_t>(medium.begin(), medium.end()), font_file("GeistMono-Medium.ttf"));
  ui::TextSystem text;
  auto registered = register_bundled_fonts(text);
  ASSERT_TRUE(registered) << registered.error();
  // Asks by family name and weight, then checks that the id found leads back to the same family.
  EXPECT_EQ(text.family_name(text.font_id({"Geist Mono", ui::FontWeight::Medium, false, {}})), "Geist Mono");
}

// Plain copies of the first window's state. They live in the fixture, so the tests can read them
// after app_main has returned and the desktop is gone.
struct FirstWindow {
  size_t tabs = 0;
  std::string active;
  std::filesystem::path root;
  std::vector<std::string> tab_paths;
};

// Launches like a desktop would, notes the first window, then quits.
class OneFrameDesktop final : public Desktop {
 public:
  explicit OneFrameDesktop(FirstWindow& seen) : seen_(seen) {}
  ui::Platform& platform() override { return platform_; }
  // The order matters: launching opens a window for the first path, and the clock step then lets
  // the loop hand over the rest. Notes taken before that step would miss the later documents, and
  // after the quit there might be no window to read.
  void run(ui::App& app) override {
    app.launch();
    platform_.run_until_idle(app);
    platform_.advance_clock(app, std::chrono::milliseconds(200));  // one turn of the open-request loop
    if (auto root = first_app_root(app)) {
      seen_.tabs = root->tabs.size();
      seen_.active = std::string(root->active_path());
      seen_.root = root->root;
      for (const auto& tab : root->tabs) seen_.tab_paths.push_back(tab.path);
    }
    app.quit();
  }
 private:
  FirstWindow& seen_;
  ui::HeadlessPlatform platform_;
};

class AppMain : public ::testing::Test {
 protected:
  // Runtime and config folders point into the temporary folder, which keeps the run apart from the
  // user's own. The runtime folder gets mode 0700, as the XDG base directory specification asks.
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", (temp / "run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
    std::filesystem::create_directory(temp / "run");
    std::filesystem::permissions(temp / "run", std::filesystem::perms::owner_all);
  }
  int run(std::vector<std::string> args) {
    // The factory captures the fixture by reference, which holds because app_main finishes before
    // this function returns.
    DesktopFactory factory = [&]() -> std::expected<std::unique_ptr<Desktop>, std::string> {
      return std::make_unique<OneFrameDesktop>(seen);
    };
    return app_main(args, factory);
  }

  testing::TempDir temp;
  FirstWindow seen;
};

TEST_F(AppMain, RunsTheDesktopWithTheFirstWindowAndReturnsZero) {
  temp.write("proj/src/main.rs", "fn main() {}\n");
  EXPECT_EQ(run({"vyr", (temp / "proj/src/main.rs").native(), "--line", "1"}), 0);
  // One tab means that src, the root here, added no candidate file of its own.
  EXPECT_EQ(seen.tabs, 1u);
  EXPECT_EQ(seen.active, "main.rs");  // outside the working folder: the file's folder is the root
}

// What the installed shell command starts when vyr is not running: every path opens.
TEST_F(AppMain, HandedDocumentsOpenEveryOneInTheFirstWindow) {
  temp.write("proj/a.txt", "a\n");
  temp.write("proj/b.txt", "b\n");
  temp.write("proj/c d.txt", "c\n");
  EXPECT_EQ(run({"vyr", "--open-documents", (temp / "proj/a.txt").native(), (temp / "proj/b.txt").native(),
                 (temp / "proj/c d.txt").native()}),
            0);
  EXPECT_EQ(seen.root, temp / "proj");
  // The first document opens with the window and the other two come from the queue, in order. The
  // name with a space shows that a plain path is taken unchanged.
  EXPECT_EQ(seen.tab_paths, (std::vector<std::string>{"a.txt", "b.txt", "c d.txt"}));
}

}  // namespace
}  // namespace vyr
