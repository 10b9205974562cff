// The code pane of the real app drawn headless at 1200 x 800 in the full layout: row and
// footer placement, caret and gutter pixels, folded rows, selections and extra cursors, the
// minimap. Each case also writes a screenshot beside the test binary.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app_root/app_root.hpp"
#include "base/testing/temp_dir.hpp"
#include "main/bundled_fonts.hpp"
#include "main/launch.hpp"
#include "main/open_request.hpp"
#include "theme/palette.hpp"
#include "theme/theme_mode.hpp"
#include "ui/platform/headless/headless_platform.hpp"
#include "ui/render/png_writer.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

// A Rust file: a function of five lines every five lines.
std::string rust_source(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    switch (i % 5) {
      case 0: text += "fn step_" + std::to_string(i) + "(count: u32) -> u32 {"; break;
      case 1: text += "    // doubles the count"; break;
      case 2: text += "    let label = \"n\";"; break;
      case 3: text += "    count * 2 + " + std::to_string(i); break;
      default: text += "}"; break;
    }
    if (i + 1 < lines) text += "\n";
  }
  return text;
}

class CodePane : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", temp.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
    theme::set_theme_mode(theme::ThemeMode::Light);
    ASSERT_TRUE(register_bundled_fonts(app.text_system()).has_value());
  }
  void TearDown() override { theme::set_theme_mode(theme::ThemeMode::Light); }

  AppRoot& open(int lines) {
    temp.write("proj/main.rs", rust_source(lines));
    Settings settings;
    settings.window.width = 1200;
    settings.window.height = 800;
    OpenRequest request = first_open_request({.path = fs::path("main.rs"), .line = {}, .diff = {}}, temp / "proj",
                                             settings);
    root = open_workspace_window(app, settings, request);
    root->view_mode = ViewMode::Full;
    draw();
    return *root;
  }
  void draw() {
    root->redraw();
    platform.run_until_idle(app);
  }
  ui::Window& window() { return *root->window(); }
  ui::Bounds bounds(const ui::ElementId& id) {
    auto b = window().bounds_of(id);
    EXPECT_TRUE(b.has_value()) << id.name << " " << id.index.value_or(0);
    return b.value_or(ui::Bounds{});
  }
  bool drew_ending(std::string_view tail) {
    return std::ranges::any_of(window().drawn_texts(), [&](const ui::DrawnText& t) { return t.text.ends_with(tail); });
  }
  ui::RgbaImage shot(const std::string& name) {
    auto image = ui::screenshot(app, window());
    EXPECT_TRUE(image.has_value());
    EXPECT_TRUE(ui::write_png(fs::current_path() / name, *image));
    return std::move(*image);
  }
  static ui::Rgba8 rgba(const Hsla& c) { return ui::to_rgba8(c); }

  testing::TempDir temp;
  ui::HeadlessPlatform platform;
  ui::App app{platform};
  std::shared_ptr<AppRoot> root;
};

TEST_F(CodePane, FullLayoutPlacesRowsFooterAndMinimap) {
  AppRoot& r = open(100);
  EXPECT_EQ(r.visible_rows, 38u);
  ui::Bounds row = bounds(ui::ElementId("coderow", 1));
  EXPECT_EQ(row.origin.x, 244);
  EXPECT_EQ(row.origin.y, 60);
  EXPECT_EQ(row.size.height, 18);
  EXPECT_EQ(bounds(ui::ElementId("coderow", 2)).origin.y, 78);
  ui::Bounds minimap = bounds("minimap");
  EXPECT_EQ(minimap.left(), 1144);
  EXPECT_EQ(minimap.right(), 1200);
  EXPECT_TRUE(drew_ending("lines 1-38 of 100"));

  ui::RgbaImage image = shot("code_pane_full.png");
  auto pixel = [&](float x, float y) { return image.at(static_cast<int>(x), static_cast<int>(y)); };
  // Caret before char 0 of line 1, 57 px into the row, 3 px below its top, 12 px high.
  EXPECT_EQ(pixel(row.left() + 57, row.top() + 8), rgba(theme::color_accent()));
  EXPECT_EQ(pixel(row.left() + 20, row.top() + 1), rgba(theme::color_hover())) << "current row's gutter";
  ui::Bounds second = bounds(ui::ElementId("coderow", 2));
  EXPECT_EQ(pixel(second.left() + 20, second.top() + 1), rgba(theme::color_surface())) << "gutter";
  EXPECT_EQ(pixel(second.left() + 52, second.top() + 1), rgba(theme::color_background())) << "text area";
}

TEST_F(CodePane, FoldedBlockShowsItsMarkerAndLabelAndSkipsItsRows) {
  AppRoot& r = open(100);
  std::string path(r.active_path());
  r.fold_cache = {path, r.active_buffer().version(), {{10, 14}, {20, 24}}};
  r.folded_lines[path] = {10};
  r.clamp_scroll();
  draw();
  EXPECT_TRUE(drew_ending("fn step_10(count: u32) -> u32 {  ⋯ 4 lines"));
  EXPECT_TRUE(drew_ending("▸"));
  EXPECT_TRUE(drew_ending("▾")) << "the open fold at line 21";
  EXPECT_FALSE(window().bounds_of(ui::ElementId("coderow", 12)).has_value());
  EXPECT_FALSE(window().bounds_of(ui::ElementId("coderow", 15)).has_value());
  EXPECT_EQ(bounds(ui::ElementId("coderow", 16)).top(), bounds(ui::ElementId("coderow", 11)).top() + 18);
  EXPECT_EQ(r.display_row_count(), 96u);
  EXPECT_TRUE(drew_ending("lines 1-38 of 96"));
  shot("code_pane_folded.png");

  r.folded_lines[path].clear();
  draw();
  EXPECT_FALSE(drew_ending("⋯ 4 lines"));
  EXPECT_TRUE(window().bounds_of(ui::ElementId("coderow", 12)).has_value());
}

TEST_F(CodePane, ScrolledLongFileDrawsSelectionsAndExtraCursors) {
  AppRoot& r = open(5000);
  r.center_on_line(2500);
  r.extra_cursors = {{2502, 5}, {2503, 1}};
  // Line 2501 selected from column 5 to 10; line 2503 (0-based 2502) is "    let label...".
  r.selections = {{{2501, 5}, {2501, 10}}};
  draw();
  EXPECT_EQ(r.first_row, 2499u - 38 / 2);
  EXPECT_TRUE(drew_ending("lines 2481-2518 of 5000"));
  ui::RgbaImage image = shot("code_pane_scrolled.png");
  auto pixel = [&](ui::Point p) { return image.at(static_cast<int>(p.x), static_cast<int>(p.y)); };

  ui::Bounds cursor_row = bounds(ui::ElementId("coderow", 2500));
  EXPECT_EQ(pixel(cursor_row.origin + ui::Point{57, 8}), rgba(theme::color_accent()));
  ui::Bounds extra = bounds(ui::ElementId("coderow", 2503));
  EXPECT_EQ(pixel(extra.origin + ui::Point{57, 8}), rgba(theme::color_blue()));
  // The selection's background behind the chars, away from glyph ink: the row's top pixel line.
  ui::Bounds selected = bounds(ui::ElementId("coderow", 2501));
  ui::Rgba8 behind = pixel(selected.origin + ui::Point{57 + 4 * 7.2f + 10, 1});
  EXPECT_EQ(behind, rgba(theme::color_selection()));
  EXPECT_EQ(pixel(selected.origin + ui::Point{57 + 1, 1}), rgba(theme::color_background()));

  // The minimap's viewport indicator lies where the first visible line falls on it.
  ui::Bounds minimap = bounds("minimap");
  float per_line = 2.4f / 16;  // 5000 lines: 16 lines per minimap row
  float indicator_top = minimap.top() + 6 + per_line * static_cast<float>(r.first_row);
  EXPECT_NE(pixel({minimap.left() + 28, indicator_top + 3}), rgba(theme::color_surface()));
  EXPECT_EQ(pixel({minimap.left() + 28, indicator_top - 20}), rgba(theme::color_surface()));
  // Sample 200 stands for line 3200, "fn step_3200(…" : its bar is drawn 6 + 200 × 2.4 px down.
  EXPECT_NE(pixel({minimap.left() + 8, minimap.top() + 6 + 200 * 2.4f + 1.2f}), rgba(theme::color_surface()));
}

TEST_F(CodePane, CursorScrollingAndMinimapJumpsCountFoldedRowsOnce) {
  AppRoot& r = open(100);
  std::string path(r.active_path());
  r.fold_cache = {path, r.active_buffer().version(), {{10, 14}}};
  r.folded_lines[path] = {10};
  ASSERT_EQ(r.visible_rows, 38u);
  r.cursor_line = 38;  // display row 33: already visible
  r.scroll_to_cursor();
  EXPECT_EQ(r.scroll_y, 0.0f);
  r.cursor_line = 43;  // display row 38: one below the view
  r.scroll_to_cursor();
  EXPECT_EQ(r.scroll_y, 18.0f);
  EXPECT_EQ(r.first_row, 1u);
  r.cursor_line = 13;  // hidden: its fold's first line, row 10, comes into view
  r.scroll_to_cursor();
  EXPECT_EQ(r.scroll_y, 18.0f);
  r.scroll_y = 10000;
  r.clamp_scroll();
  EXPECT_EQ(r.scroll_y, std::ceil(38 * 1.8f) + (96 - 1) * 18.0f) << "soft wrap is on by default";
  EXPECT_EQ(r.first_row, 95u);

  r.scroll_to_minimap_y(100, 1, 60 + 6 + 2.4f * 80 + 1, 60);  // line 80, display row 76
  EXPECT_EQ(r.scroll_y, (76 - 19) * 18.0f);
  r.center_on_line(12);  // inside the fold: row 10, near the top
  EXPECT_EQ(r.scroll_y, 0.0f);
  EXPECT_EQ(r.cursor_line, 12u);
}

TEST_F(CodePane, SoftWrapGrowsTheRowAndPutsTheCaretOnItsVisualLine) {
  AppRoot& r = open(10);
  std::string words;
  for (int i = 0; i < 20; ++i) words += "word" + std::to_string(i) + " ";
  Buffer& buffer = r.active_buffer_mut();
  buffer.edit(buffer.line_start(2), buffer.line_start(2), "// " + words + "\n");
  r.cursor_line = 3;
  r.cursor_column = 200;
  r.clamp_cursor();
  draw();
  ui::Bounds wrapped = bounds(ui::ElementId("coderow", 3));
  EXPECT_EQ(wrapped.size.height, 36.0f) << "133 chars at 7.2 px in 825 px: two visual lines";
  EXPECT_EQ(bounds(ui::ElementId("coderow", 4)).top(), wrapped.bottom());
  ui::RgbaImage image = shot("code_pane_wrapped.png");
  // The caret at the line's end sits on the second visual line.
  bool caret_below = false;
  for (float x = wrapped.left() + 57; x < wrapped.right(); x += 1) {
    caret_below = caret_below || image.at(static_cast<int>(x), static_cast<int>(wrapped.top() + 26)) ==
                                     rgba(theme::color_accent());
  }
  EXPECT_TRUE(caret_below);
}

TEST_F(CodePane, DarkThemeRecoloursTheRows) {
  open(40);
  theme::set_theme_mode(theme::ThemeMode::Dark);
  draw();
  ui::RgbaImage image = shot("code_pane_dark.png");
  ui::Bounds second = bounds(ui::ElementId("coderow", 2));
  EXPECT_EQ(image.at(static_cast<int>(second.left() + 52), static_cast<int>(second.top() + 1)),
            rgba(theme::color_background()));
  EXPECT_TRUE(theme::theme_is_dark());
}

}  // namespace
}  // namespace vyr
