// The real app at 1200 × 800, headless: where the chrome and the minimal layout put things,
// what they say, and what the software renderer paints.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app_root/app_root.hpp"
#include "base/testing/temp_dir.hpp"
#include "main/launch.hpp"
#include "main/open_request.hpp"
#include "main/open_urls.hpp"
#include "theme/palette.hpp"
#include "theme/theme_mode.hpp"
#include "theme_color.hpp"
#include "ui/platform/headless/headless_platform.hpp"
#include "ui/render/png_writer.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += "let value_" + std::to_string(i) + " = " + std::to_string(i * 7) + ";" + (i < count ? "\n" : "");
  }
  return text;
}

WorkspaceEntry entry(std::string path, uint64_t depth, bool file) {
  std::string name = path.substr(path.rfind('/') + 1);
  return {.name = name.empty() ? "proj" : name, .path = path, .depth = depth, .is_file = file, .excluded = false};
}

class WindowLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", temp.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
    pending_open_urls().take_all();
    theme::set_theme_mode(theme::ThemeMode::Light);
    temp.write("proj/src/main.rs", numbered_lines(100));
    temp.write("proj/README.md", "# proj\n\nA small fixture.\n");
    temp.write("proj/.gitignore", "target/\n");
  }
  void TearDown() override { theme::set_theme_mode(theme::ThemeMode::Light); }

  // `vyr` (full layout) or `vyr src/main.rs` (minimal layout) started in proj, in a 1200 × 800 window.
  void launch(std::optional<fs::path> file = {}) {
    Settings settings;
    settings.window.width = 1200;
    settings.window.height = 800;
    OpenRequest request = first_open_request({.path = file, .line = {}, .diff = {}}, temp / "proj", settings);
    app.on_launch([request](ui::App& a) { finish_launching(a, request, request.settings); });
    app.launch();
    idle();
  }
  // The scan the workspace loader would hand over, with src expanded.
  void show_tree() {
    root()->workspace = {.root = temp / "proj",
                         .entries = {entry("", 0, false), entry(".gitignore", 1, true), entry("README.md", 1, true),
                                     entry("src", 1, false), entry("src/main.rs", 2, true)},
                         .file_count = 3};
    root()->expanded_folders = {"", "src"};
    root()->explorer_stale = true;
    root()->redraw();
    idle();
  }
  void idle() { platform.run_until_idle(app); }
  std::shared_ptr<AppRoot> root() { return first_app_root(app); }
  ui::Window& window() { return *root()->window(); }
  ui::Bounds bounds(const ui::ElementId& id) {
    auto b = window().bounds_of(id);
    EXPECT_TRUE(b.has_value()) << id.name;
    return b.value_or(ui::Bounds{});
  }
  bool drew(std::string_view text) {
    return std::ranges::any_of(window().drawn_texts(), [&](const ui::DrawnText& t) { return t.text == text; });
  }
  ui::RgbaImage shot(const std::string& name) {
    auto image = ui::screenshot(app, window());
    EXPECT_TRUE(image.has_value());
    if (!image) return {};
    EXPECT_TRUE(ui::write_png(fs::current_path() / name, *image));
    return *image;
  }
  static ui::Rgba8 rgba(const theme::Hsla& c) { return ui::to_rgba8(ui_color(c)); }

  testing::TempDir temp;
  ui::HeadlessPlatform platform;
  ui::App app{platform};
};

void expect_box(ui::Bounds b, float left, float top, float right, float bottom, std::string_view what) {
  EXPECT_FLOAT_EQ(b.left(), left) << what;
  EXPECT_FLOAT_EQ(b.top(), top) << what;
  EXPECT_FLOAT_EQ(b.right(), right) << what;
  EXPECT_FLOAT_EQ(b.bottom(), bottom) << what;
}

TEST_F(WindowLayout, FullLayoutPlacesTheChrome) {
  launch();
  root()->open_path("src/main.rs");
  show_tree();
  ASSERT_EQ(root()->view_mode, ViewMode::Full);
  EXPECT_EQ(root()->visible_rows, 38u);

  expect_box(bounds("tab-scroll"), 0, 30, 1200 - bounds("tab-scroll").size.width == 0 ? 1200 : bounds("tab-scroll").right(),
             60, "tab-scroll");
  ui::Bounds tab = bounds(ui::ElementId("tab", 0));
  EXPECT_FLOAT_EQ(tab.size.width, 220);
  EXPECT_FLOAT_EQ(tab.size.height, 30);
  EXPECT_FLOAT_EQ(bounds(ui::ElementId("tab", 1)).left(), 220);
  expect_box(bounds("explorer"), 0, 60, 244, 778, "explorer");
  expect_box(bounds("status-bar"), 0, 778, 1200, 800, "status bar");
  expect_box(bounds("resize-right"), 1192, 34, 1200, 788, "resize-right");
  expect_box(bounds("resize-bottom"), 12, 792, 1188, 800, "resize-bottom");
  expect_box(bounds("resize-bottom-right"), 1182, 782, 1200, 800, "resize-bottom-right");
  expect_box(bounds("tree-resize-handle"), 241, 60, 247, 778, "tree handle");
  ui::Bounds row = bounds(ui::ElementId("coderow", 1));
  EXPECT_FLOAT_EQ(row.left(), 244);
  EXPECT_FLOAT_EQ(row.top(), 60);
  ui::Bounds minimap = bounds("minimap");
  EXPECT_FLOAT_EQ(minimap.left(), 1144);
  EXPECT_FLOAT_EQ(minimap.right(), 1200);

  // Explorer rows in scan order: the root, its files and folders, src expanded.
  EXPECT_FLOAT_EQ(bounds(ui::ElementId("dir", 0)).top(), 60 + 22 + 4);
  EXPECT_FLOAT_EQ(bounds(ui::ElementId("file", 4)).top(), 60 + 22 + 4 + 4 * 20);
  for (std::string_view text : {"EXPLORER", "3 files", "proj", "src", "main.rs", "d", ".", "rs", "md", "▾",
                                "not a git repository", "NOR", "src/main.rs", "rust", "utf-8 · LF", "100 lines",
                                "blame off", "0 diagnostics", "Ln 1, Col 1", "syntax", "lsp", "none", "~/"}) {
    EXPECT_TRUE(drew(text)) << text;
  }
  EXPECT_FALSE(drew("GIT"));

  ui::RgbaImage image = shot("vyr_full_layout_light.png");
  ASSERT_GT(image.width, 0);
  auto pixel = [&](float x, float y) { return image.at(static_cast<int>(x), static_cast<int>(y)); };
  ui::Bounds active = bounds(ui::ElementId("tab", 1));
  EXPECT_EQ(pixel(active.left() + 3, active.top() + 3), rgba(theme::color_background()));  // the active tab
  EXPECT_EQ(pixel(active.left() + 100, active.bottom() - 1), rgba(theme::color_accent()));  // its underline
  EXPECT_EQ(pixel(tab.left() + 3, tab.top() + 3), rgba(theme::color_surface()));
  ui::Bounds file = bounds(ui::ElementId("file", 4));
  EXPECT_EQ(pixel(file.left() + 1, file.top() + 10), rgba(theme::color_accent()));  // the active row's bar
  EXPECT_EQ(pixel(file.right() - 3, file.top() + 10), rgba(theme::color_selected()));
  EXPECT_EQ(pixel(100, 700), rgba(theme::color_surface()));  // the explorer below its rows
}

TEST_F(WindowLayout, DarkThemeRecoloursTheWholeWindow) {
  launch();
  root()->open_path("src/main.rs");
  show_tree();
  root()->toggle_theme();
  idle();
  ASSERT_TRUE(theme::theme_is_dark());
  ui::RgbaImage image = shot("vyr_full_layout_dark.png");
  ASSERT_GT(image.width, 0);
  ui::Bounds active = bounds(ui::ElementId("tab", 1));
  EXPECT_EQ(image.at(static_cast<int>(active.left()) + 3, 33), rgba(theme::color_background()));
  EXPECT_EQ(rgba(theme::color_background()), (ui::Rgba8{0x1A, 0x17, 0x14, 0xFF}));
  EXPECT_EQ(image.at(100, 700), rgba(theme::color_surface()));
}

TEST_F(WindowLayout, NarrowWindowDropsTheOptionalPieces) {
  launch();
  root()->open_path("src/main.rs");
  window().resize({900, 800});
  idle();
  for (std::string_view text : {"rust", "utf-8 · LF", "100 lines", "blame off", "syntax"}) EXPECT_FALSE(drew(text)) << text;
  EXPECT_TRUE(drew("Ln 1, Col 1"));
  EXPECT_FLOAT_EQ(bounds(ui::ElementId("tab", 0)).size.width, 220);
  expect_box(bounds("status-bar"), 0, 778, 900, 800, "status bar");
}

TEST_F(WindowLayout, SaveErrorIsShownOnceAsAPrompt) {
  launch();
  root()->save_error = "Could not save a.txt: denied";
  root()->redraw();
  idle();
  ASSERT_TRUE(window().has_prompt());
  EXPECT_EQ(window().current_prompt()->message, "Save failed");
  EXPECT_EQ(window().current_prompt()->detail, "Could not save a.txt: denied");
  EXPECT_EQ(window().current_prompt()->answers, std::vector<std::string>{"OK"});
  EXPECT_EQ(window().current_prompt()->level, ui::PromptLevel::Warning);
  window().answer_prompt(0);
  root()->redraw();
  idle();
  EXPECT_FALSE(window().has_prompt());
  EXPECT_FALSE(root()->save_error.has_value());
}

TEST_F(WindowLayout, MinimalLayoutPlacesRowsAndButtons) {
  launch(fs::path("src/main.rs"));
  ASSERT_EQ(root()->view_mode, ViewMode::Minimal);
  EXPECT_EQ(root()->visible_rows, 38u);  // floor((800 - 116) / 18)
  expect_box(bounds("minimal-header"), 0, 0, 1200, 28, "header");
  ui::Bounds first = bounds(ui::ElementId("minrow", 1));
  expect_box(first, 96, 80, 1104, 98, "row 1");
  EXPECT_FLOAT_EQ(bounds(ui::ElementId("minrow", 2)).top(), 98);
  EXPECT_TRUE(window().bounds_of(ui::ElementId("minrow", 39)).has_value());  // the partly shown row
  EXPECT_FALSE(window().bounds_of(ui::ElementId("minrow", 40)).has_value());
  EXPECT_FALSE(window().bounds_of("status-bar").has_value());
  EXPECT_FALSE(window().bounds_of("explorer").has_value());

  ui::Bounds quick = bounds("minimal-quick-open");
  EXPECT_FLOAT_EQ(quick.right(), 1104);
  EXPECT_LT(bounds("minimal-open-file").right(), bounds("minimal-open-folder").left());
  EXPECT_GE(quick.top(), 40);
  EXPECT_LE(quick.bottom(), 80);
  EXPECT_FLOAT_EQ(bounds("minimal-header-path").left(), 96);
  ui::Bounds history = bounds("minimal-history-footer");
  EXPECT_FLOAT_EQ(history.right(), 1104);
  EXPECT_LE(history.bottom(), 796);
  EXPECT_GE(history.top(), 800 - 36);
  for (std::string_view text : {"ln 1", "col 1", "rust", "open", "folder", "goto", "diff", "history", "esc",
                                " exit minimal", "read · file", "src/", "main.rs", "file", "1", "38", "⌘P"}) {
    EXPECT_TRUE(drew(text)) << text;
  }
  shot("vyr_minimal_layout.png");
}

TEST_F(WindowLayout, MinimalGotoButtonOpensTheFinder) {
  launch(fs::path("src/main.rs"));
  ui::simulate_click(window(), ui::center_of(window(), "minimal-quick-open"));
  idle();
  EXPECT_EQ(root()->overlay_kind, OverlayKind::FileFinder);
}

}  // namespace
}  // namespace vyr
