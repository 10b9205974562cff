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
  EXPECT_EQ(text.family_name(text.font_id({"Geist Mono", ui::FontWeight::Medium, false, {}})), "Geist Mono");
}

struct FirstWindow {
  size_t tabs = 0;
  std::string active;
};

// Launches like a desktop would, notes the first window, then quits.
class OneFrameDesktop final : public Desktop {
 public:
  explicit OneFrameDesktop(FirstWindow& seen) : seen_(seen) {}
  ui::Platform& platform() override { return platform_; }
  void run(ui::App& app) override {
    app.launch();
    platform_.run_until_idle(app);
    if (auto root = first_app_root(app)) {
      seen_.tabs = root->tabs.size();
      seen_.active = std::string(root->active_path());
    }
    app.quit();
  }
 private:
  FirstWindow& seen_;
  ui::HeadlessPlatform platform_;
};

TEST(AppMain, RunsTheDesktopWithTheFirstWindowAndReturnsZero) {
  testing::TempDir temp;
  temp.write("proj/src/main.rs", "fn main() {}\n");
  setenv("XDG_RUNTIME_DIR", (temp / "run").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
  std::filesystem::create_directory(temp / "run");
  std::filesystem::permissions(temp / "run", std::filesystem::perms::owner_all);
  FirstWindow seen;
  DesktopFactory factory = [&]() -> std::expected<std::unique_ptr<Desktop>, std::string> {
    return std::make_unique<OneFrameDesktop>(seen);
  };
  std::vector<std::string> args = {"vyr", (temp / "proj/src/main.rs").native(), "--line", "1"};
  EXPECT_EQ(app_main(args, factory), 0);
  EXPECT_EQ(seen.tabs, 1u);
  EXPECT_EQ(seen.active, "main.rs");  // outside the working folder: the file's folder is the root
}

}  // namespace
}  // namespace vyr
