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

  AppRoot& open(int lines) { return open_file("main.rs", rust_source(lines)); }
  AppRoot& open_file(const std::string& name, const std::string& text) {
    temp.write("proj/" + name, text);
    Settings settings;
    settings.window.width = 1200;
    settings.window.height = 800;
    OpenRequest request = first_open_request({.path = fs::path(name), .line = {}, .diff = {}}, temp / "proj");
    root = open_workspace_window(app, std::make_shared<Settings>(settings), request);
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
  // The number sits right-aligned in its 42 px box at x 2, 8 px from the box's right edge.
  auto number = std::ranges::find_if(window().drawn_texts(), [&](const ui::DrawnText& t) {
    return t.text == "2" && t.bounds.top() >= row.bottom() && t.bounds.bottom() <= row.bottom() + 18;
  });
  ASSERT_NE(number, window().drawn_texts().end());
  EXPECT_FLOAT_EQ(number->bounds.right(), row.left() + 36);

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

  // The block went away (an edit removed it) while its line stays folded: no label remains.
  r.folded_lines[path] = {10};
  r.fold_cache.ranges = {{20, 24}};
  draw();
  EXPECT_FALSE(drew_ending("⋯ 0 lines"));
  EXPECT_TRUE(drew_ending("fn step_10(count: u32) -> u32 {")) << "the row ends with its text";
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

// 313 minimap rows of 2.4 px are taller than the pane: at the file's end the viewport indicator
// and the cursor mark are held inside it.
TEST_F(CodePane, MinimapMarksStayInsideThePaneAtTheEndOfALongFile) {
  AppRoot& r = open(5000);
  r.center_on_line(5000);
  draw();
  ui::Bounds minimap = bounds("minimap");
  ui::RgbaImage image = shot("code_pane_minimap_end.png");
  // Left of the bars only the surface and the two marks, which span the minimap's width, are drawn.
  auto x = static_cast<int>(minimap.left() + 2);
  int marked = 0;
  for (auto y = static_cast<int>(minimap.top()); y < static_cast<int>(minimap.bottom()); ++y) {
    marked += image.at(x, y) != rgba(theme::color_surface()) ? 1 : 0;
  }
  EXPECT_GE(marked, 18) << "the viewport indicator is at least one row high";
  EXPECT_NE(image.at(x, static_cast<int>(minimap.bottom()) - 2), rgba(theme::color_surface()));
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

// One line of 30,000 chars wraps to some 260 visual lines, of which the pane shows 38: the row is
// laid out, shaped and drawn only that far, and an edit at its start shows on the next frame.
TEST_F(CodePane, LongWrappedLineDrawsOnlyTheVisualLinesThatShow) {
  std::string line;
  for (int i = 0; line.size() < 30'000; ++i) line += "word" + std::to_string(i) + " ";
  AppRoot& r = open_file("words.txt", line);
  ASSERT_TRUE(r.settings->editor.soft_wrap);
  ui::Bounds row = bounds(ui::ElementId("coderow", 1));
  EXPECT_EQ(row.size.height, (38 + 2) * 18.0f) << "the visible rows and the partly shown ones";
  auto texts_in_row = [&] {
    return std::ranges::count_if(window().drawn_texts(), [&](const ui::DrawnText& t) {
      return t.bounds.left() >= row.left() + 57 && t.bounds.top() >= row.top() && t.bounds.bottom() <= row.bottom();
    });
  };
  EXPECT_EQ(texts_in_row(), 40);
  auto first_visual_line = [&] {
    auto first = std::ranges::find_if(window().drawn_texts(), [&](const ui::DrawnText& t) {
      return t.bounds.top() == row.top() && t.bounds.left() == row.left() + 57;
    });
    return first == window().drawn_texts().end() ? std::string() : first->text;
  };
  EXPECT_TRUE(first_visual_line().starts_with("word0 word1 ")) << first_visual_line();

  Buffer& buffer = r.active_buffer_mut();
  buffer.edit(0, 0, "x");
  draw();
  EXPECT_TRUE(first_visual_line().starts_with("xword0 word1 ")) << first_visual_line();
  shot("code_pane_long_line.png");
}

// Views read a long line as far as its rows can show at a cell per char. Spaces hang past the
// edge at a break, so a long run of them fits in one visual line: the row runs out of text, and
// the view reads further until the row is filled.
TEST_F(CodePane, RowShortOfTextReadsFurtherIntoItsLine) {
  std::string line = "a" + std::string(30'000, ' ') + "tail";
  for (int i = 0; line.size() < 100'000; ++i) line += " word" + std::to_string(i);
  AppRoot& r = open_file("spaces.txt", line);
  ASSERT_TRUE(r.settings->editor.soft_wrap);
  ui::Bounds row = bounds(ui::ElementId("coderow", 1));
  EXPECT_EQ(row.size.height, (38 + 2) * 18.0f) << "the visible rows and the partly shown ones";
  auto second_visual_line = std::ranges::find_if(window().drawn_texts(), [&](const ui::DrawnText& t) {
    return t.bounds.top() == row.top() + 18 && t.bounds.left() == row.left() + 57;
  });
  ASSERT_NE(second_visual_line, window().drawn_texts().end());
  EXPECT_TRUE(second_visual_line->text.starts_with("tail word0 ")) << second_visual_line->text;
}

// A tab reaches the next stop, four cells on: the caret after it, a selection of it, a click on
// it and wrapping all use that width.
TEST_F(CodePane, TabsAreBlankUpToTheNextStop) {
  AppRoot& r = open_file("Makefile", "all: app\n\tcc -o app main.c\nx\ty\n");
  constexpr float kCell = 7.2f;
  r.cursor_line = 2;
  r.cursor_column = 2;  // after the tab
  r.selections = {{{3, 2}, {3, 3}}};  // the tab of "x\ty": from one cell to the stop at four
  draw();
  ui::RgbaImage image = shot("code_pane_tabs.png");
  auto pixel = [&](ui::Bounds b, float x, float y) {
    return image.at(static_cast<int>(b.left() + 57 + x), static_cast<int>(b.top() + y));
  };
  ui::Bounds second = bounds(ui::ElementId("coderow", 2));
  EXPECT_EQ(pixel(second, 4 * kCell + 0.5f, 8), rgba(theme::color_accent())) << "caret after the tab";
  ui::Bounds third = bounds(ui::ElementId("coderow", 3));
  EXPECT_EQ(pixel(third, 2 * kCell, 1), rgba(theme::color_selection()));
  EXPECT_EQ(pixel(third, 4 * kCell - 1, 1), rgba(theme::color_selection()));
  EXPECT_EQ(pixel(third, 4 * kCell + 2, 1), rgba(theme::color_background()));
  EXPECT_TRUE(drew_ending("cc -o app main.c"));

  struct Click {
    float x;
    uint64_t column;
  };
  for (Click c : {Click{5, 1}, Click{4 * kCell - 5, 2}, Click{4 * kCell + 2, 2}, Click{5 * kCell - 2, 3}}) {
    ui::Point at{second.left() + 57 + c.x, second.top() + 9};
    window().dispatch_mouse(ui::MouseDownEvent{at, ui::MouseButton::Primary, 1, {}});
    window().dispatch_mouse(ui::MouseUpEvent{at, ui::MouseButton::Primary, 1, {}});
    platform.run_until_idle(app);
    EXPECT_EQ(r.cursor_column, c.column) << "click at " << c.x;
  }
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

TEST_F(CodePane, TheMostSevereUnderlineOfASpanIsPaintedLast) {
  using S = DiagnosticSeverity;
  const std::vector<std::vector<S>> orders = {
      {S::Hint, S::Error}, {S::Error, S::Hint}, {S::Error, S::Warning, S::Information, S::Hint},
      {S::Warning, S::Hint}, {S::Information, S::Warning}};
  AppRoot& r = open_file("main.rs", "let unused_value = 1;\n");
  const std::string uri = r.document_uri(r.active_index);
  ui::Bounds row = bounds(ui::ElementId("coderow", 1));
  for (const auto& order : orders) {
    std::vector<Diagnostic> list;
    for (S severity : order) list.push_back({.uri = uri, .message = "m", .range = {0, 4, 0, 16}, .severity = severity});
    r.diagnostics.publish(uri, list, [](const std::string&) { return true; });
    draw();
    std::vector<ui::Underline> painted;
    for (const auto& primitive : window().scene().primitives) {
      auto* u = std::get_if<ui::Underline>(&primitive);
      if (u && u->origin.y > row.top() && u->origin.y < row.bottom()) painted.push_back(*u);
    }
    ASSERT_EQ(painted.size(), order.size());
    const S most = std::ranges::min(order);  // Error is 0
    const Hsla colors[] = {theme::color_red(), theme::color_yellow(), theme::color_blue(), theme::color_muted()};
    EXPECT_EQ(painted.back().color, colors[static_cast<int>(most)]) << "most severe " << static_cast<int>(most);
  }
}

}  // namespace
}  // namespace vyr
