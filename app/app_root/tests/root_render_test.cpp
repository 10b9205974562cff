// The root render of the real app at 1200 × 800, headless: rows coloured from the syntax tree,
// folds from the language caches, the overlay and the menus drawn over the window, the resize
// handles' drags. Screenshots are written beside the test binary.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app_root/app_root.hpp"
#include "base/testing/temp_dir.hpp"
#include "code_view/highlight_color.hpp"
#include "main/launch.hpp"
#include "main/open_request.hpp"
#include "main/open_urls.hpp"
#include "settings/config_dir.hpp"
#include "settings/settings.hpp"
#include "syntax/lexical.hpp"
#include "theme/palette.hpp"
#include "theme/theme_mode.hpp"
#include "ui/platform/headless/headless_platform.hpp"
#include "ui/render/png_writer.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

class RootRender : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", temp.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
    pending_open_urls().take_all();
    theme::set_theme_mode(theme::ThemeMode::Light);
  }

  // `vyr FILE` in a folder holding it, switched to the full layout, in a 1200 × 800 window.
  void launch(const std::string& file, std::string_view text) {
    temp.write("proj/" + file, text);
    Settings settings;
    settings.window.width = 1200;
    settings.window.height = 800;
    OpenRequest request = first_open_request({.path = fs::path(file), .line = {}, .diff = {}}, temp / "proj");
    app.on_launch(
        [request, settings](ui::App& a) { finish_launching(a, request, std::make_shared<Settings>(settings)); });
    app.launch();
    root().view_mode = ViewMode::Full;
    root().redraw();
    idle();
  }
  void idle() { platform.run_until_idle(app); }
  AppRoot& root() { return *first_app_root(app); }
  ui::Window& window() { return *root().window(); }
  void shoot(const std::string& name) {
    auto image = ui::screenshot(app, window());
    ASSERT_TRUE(image.has_value()) << image.error();
    ASSERT_TRUE(ui::write_png(fs::current_path() / name, *image));
  }

  testing::TempDir temp;
  ui::HeadlessPlatform platform;
  ui::App app{platform};
};

// The code row of 0-based `line` (rows are named by line number).
std::optional<ui::Bounds> code_row(const ui::Window& window, uint64_t line) {
  return window.bounds_of(ui::ElementId("coderow", line + 1));
}

// The colours of the glyphs drawn in the code row of 0-based `line`.
std::vector<ui::Hsla> glyph_colors(const ui::Window& window, uint64_t line) {
  auto row = code_row(window, line);
  std::vector<ui::Hsla> colors;
  if (!row) return colors;
  for (const ui::Primitive& p : window.scene().primitives) {
    const auto* run = std::get_if<ui::GlyphRun>(&p);
    if (run == nullptr || run->glyphs.empty()) continue;
    ui::Point at = run->glyphs.front().origin;
    if (at.y > row->top() && at.y < row->bottom() && at.x > row->left() + 50) colors.push_back(run->color);
  }
  return colors;
}

std::string drag_source(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "fn f" + std::to_string(i) + "() {\n    let a = 1;\n    a + 1\n}\n";
  return text;
}

// Rows whose colours only the tree knows: a line inside a block comment, a fence's info string,
// a quote marker that the line-by-line highlighter takes for an operator.
TEST_F(RootRender, VisibleRowsAreColouredFromTheSyntaxTree) {
  const std::string markdown = "# Title\n\nSome *text*.\n\n```rust\nlet x = 1;\n```\n\n> quote\n";
  temp.write("proj/README.md", markdown);
  launch("main.rs", "/* a comment\n   still inside it\n*/\nfn main() {\n    let s = \"str\";\n}\n");
  struct Case {
    std::string file;
    uint64_t line;
    StyledRow row;
    std::string shot;
  };
  const std::vector<Case> cases = {
      {"main.rs", 1, {{"   still inside it", HighlightClass::Comment}}, "vyr_tree_rust.png"},
      {"README.md", 4, {{"```", HighlightClass::Plain}, {"rust", HighlightClass::String}}, "vyr_tree_markdown.png"},
      {"README.md", 8, {{"> quote", HighlightClass::Plain}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " line " + std::to_string(c.line));
    root().open_path(c.file);
    idle();
    ASSERT_EQ(root().active_path(), c.file);
    ASSERT_NE(root().active_buffer().tree(), nullptr);
    const std::string line_text = root().active_buffer().line_text(c.line);
    ASSERT_NE(highlight_line(line_text, root().active_buffer().language()), c.row) << "lexical colours would do";
    const HighlightCache& cache = root().highlight_cache;
    ASSERT_EQ(cache.path, c.file);
    ASSERT_LT(c.line - cache.first_line, cache.rows.size());
    EXPECT_EQ(cache.rows[c.line - cache.first_line], c.row);
    // And the pane draws those colours.
    std::vector<ui::Hsla> drawn = glyph_colors(window(), c.line);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), highlight_color(c.row.back().class_).color);
    if (!c.shot.empty()) shoot(c.shot);
  }
}

TEST_F(RootRender, EveryEditRefreshesTheOutlineAndFoldsFollowIt) {
  launch("main.rs", "fn a() {\n    1\n}\nfn b() {\n    2\n    3\n}\n");
  EXPECT_EQ(root().current_symbol_name(), "a");
  root().cursor_line = 5;
  root().cursor_column = 1;
  root().insert_text("// two\n");  // no frame in between: the edit itself brings the outline up
  EXPECT_EQ(root().outline_cache.version, root().active_buffer().version());
  EXPECT_EQ(root().current_symbol_name(), "b");
  // The press on a fold marker finds the fold of the edited text before any frame is drawn.
  ASSERT_TRUE(root().toggle_fold(3));
  idle();

  EXPECT_EQ(root().hidden_ranges(), (std::vector<HiddenRange>{{4, 7}}));
  auto fold_start = code_row(window(), 3);
  auto after_fold = code_row(window(), 8);
  ASSERT_TRUE(fold_start && after_fold);
  for (uint64_t hidden = 4; hidden <= 7; ++hidden) EXPECT_FALSE(code_row(window(), hidden)) << hidden;
  EXPECT_EQ(fold_start->top() + 18, after_fold->top());
  shoot("vyr_folded_from_outline.png");
}

TEST_F(RootRender, OverlaysDrawOverTheWholeWindow) {
  launch("main.rs", "fn main() {\n    let s = 1;\n    s + 1\n}\n");
  simulate_keystrokes(window(), "cmd-p");
  idle();
  auto backdrop = window().bounds_of("overlay-backdrop");
  ASSERT_TRUE(backdrop);
  EXPECT_EQ(backdrop->size, (ui::Size{1200, 800}));
  EXPECT_TRUE(window().bounds_of("overlay-card"));
  EXPECT_TRUE(window().bounds_of("tab-scroll")) << "the layout stays underneath";
  shoot("vyr_overlay_finder.png");

  simulate_keystrokes(window(), "escape");
  root().cursor_line = 3;
  root().cursor_column = 5;
  simulate_keystrokes(window(), "cmd-l");
  idle();
  ASSERT_EQ(root().overlay_kind(), OverlayKind::HoverCard);
  // Below the cursor row, right of its first four chars (7.2 px each at 12 px).
  HoverAnchor anchor = root().hover_anchor(window());
  EXPECT_NEAR(anchor.x, 244 + 2 + 42 + 3 + 10 + 4 * 7.2f + 12, 0.5f);
  EXPECT_FLOAT_EQ(anchor.y, 84 + 18 * 2 + 18);
  auto title = std::ranges::find(window().drawn_texts(), std::string("LSP hover"), &ui::DrawnText::text);
  ASSERT_NE(title, window().drawn_texts().end());
  EXPECT_GT(title->bounds.left(), anchor.x);
  EXPECT_LT(title->bounds.left(), anchor.x + 80);
  EXPECT_GT(title->bounds.top(), anchor.y);
  EXPECT_LT(title->bounds.top(), anchor.y + 20);
  shoot("vyr_overlay_hover.png");
}

TEST_F(RootRender, MenuStripShowsOverTheHeaderAndDispatchesItsActions) {
  launch("main.rs", "fn main() {}\n");
  // The strip's width follows the language-server pills, whose text changes as the server starts
  // or is found missing; the strip must not push the tabs down or aside.
  auto tabs = window().bounds_of("tab-scroll");
  ASSERT_TRUE(tabs);
  EXPECT_FALSE(window().bounds_of("menu-strip")) << "hidden until asked for";

  ui::simulate_mouse_move(window(), {600, 12});
  idle();
  ASSERT_TRUE(window().bounds_of("menu-strip"));
  EXPECT_LE(window().bounds_of("menu-strip")->bottom(), 30) << "it lies within the header";
  auto tabs_under_strip = window().bounds_of("tab-scroll");
  ASSERT_TRUE(tabs_under_strip);
  EXPECT_EQ(tabs_under_strip->origin, tabs->origin);
  EXPECT_EQ(tabs_under_strip->size.height, tabs->size.height);
  ui::simulate_click(window(), ui::center_of(window(), ui::ElementId("menu", 6)));
  idle();
  ASSERT_TRUE(window().bounds_of("menu-dropdown"));
  shoot("vyr_menu_view.png");
  ui::simulate_click(window(), ui::center_of(window(), ui::ElementId("menu-item", 0)));  // Toggle Sidebar
  idle();
  EXPECT_FALSE(window().bounds_of("menu-dropdown"));
  EXPECT_EQ(root().view_mode, ViewMode::Minimal);

  ui::simulate_mouse_move(window(), {600, 400});
  idle();
  EXPECT_FALSE(window().bounds_of("menu-strip")) << "the pointer left the header";

  // F10 opens the first menu for the keys; its drop-down hangs below its title.
  simulate_keystrokes(window(), "f10");
  idle();
  auto dropdown = window().bounds_of("menu-dropdown");
  auto first = window().bounds_of(ui::ElementId("menu", 0));
  ASSERT_TRUE(dropdown && first);
  EXPECT_FLOAT_EQ(dropdown->left(), first->left());
  EXPECT_GT(dropdown->top(), first->bottom());
  simulate_keystrokes(window(), "escape");
  idle();
  EXPECT_FALSE(window().bounds_of("menu-strip"));
  EXPECT_EQ(root().view_mode, ViewMode::Minimal) << "Escape only closed the menu";

  simulate_keystrokes(window(), "cmd-p");
  ui::simulate_mouse_move(window(), {600, 12});
  idle();
  EXPECT_FALSE(window().bounds_of("menu-strip")) << "its titles would lie under the overlay's backdrop";
}

// The fill of the quad drawn for element `id`, when one was drawn.
std::optional<ui::Hsla> fill_of(const ui::Window& window, const ui::ElementId& id) {
  auto bounds = window.bounds_of(id);
  if (!bounds) return std::nullopt;
  for (const ui::Primitive& p : window.scene().primitives) {
    const auto* quad = std::get_if<ui::Quad>(&p);
    if (quad == nullptr || quad->bounds != *bounds) continue;
    if (const auto* color = std::get_if<ui::Hsla>(&quad->fill)) return *color;
  }
  return std::nullopt;
}

// The colour of the glyphs of the drawn text `text`.
std::optional<ui::Hsla> text_color(const ui::Window& window, std::string_view text) {
  auto drawn = std::ranges::find(window.drawn_texts(), text, &ui::DrawnText::text);
  if (drawn == window.drawn_texts().end()) return std::nullopt;
  for (const ui::Primitive& p : window.scene().primitives) {
    const auto* run = std::get_if<ui::GlyphRun>(&p);
    if (run != nullptr && !run->glyphs.empty() && drawn->bounds.contains(run->glyphs.front().origin)) return run->color;
  }
  return std::nullopt;
}

// The menu bar, its drop-downs and the window prompts take the window's palette, in both themes.
TEST_F(RootRender, MenusAndPromptsAreDrawnInTheWindowsTheme) {
  launch("main.rs", "fn main() {}\n");
  for (auto mode : {theme::ThemeMode::Light, theme::ThemeMode::Dark}) {
    theme::set_theme_mode(mode);
    const std::string name = mode == theme::ThemeMode::Dark ? "dark" : "light";
    simulate_keystrokes(window(), "f10");
    idle();  // the keys go to the drop-down once it is drawn
    simulate_keystrokes(window(), "right");
    idle();
    ASSERT_TRUE(window().bounds_of("menu-dropdown"));
    EXPECT_EQ(fill_of(window(), "menu-bar"), theme::color_chrome_alt()) << name;
    EXPECT_EQ(fill_of(window(), "menu-dropdown"), theme::color_background()) << name;
    EXPECT_EQ(text_color(window(), "New File"), theme::color_text()) << name;
    EXPECT_EQ(text_color(window(), "Ctrl+N"), theme::color_muted()) << name;
    simulate_keystrokes(window(), "down");  // the first item, chosen by the keys
    idle();
    EXPECT_EQ(fill_of(window(), ui::ElementId("menu-item", 0)), theme::color_selected()) << name;
    shoot("vyr_menu_file_" + name + ".png");
    simulate_keystrokes(window(), "escape");

    simulate_keystrokes(window(), "cmd-q");
    idle();
    ASSERT_TRUE(window().has_prompt());
    EXPECT_EQ(fill_of(window(), "prompt-sheet"), theme::color_background()) << name;
    EXPECT_EQ(text_color(window(), "Quit vyr?"), theme::color_yellow()) << "a warning, " << name;
    EXPECT_EQ(fill_of(window(), ui::ElementId("prompt-answer", 0)), theme::color_accent()) << name;
    EXPECT_EQ(fill_of(window(), ui::ElementId("prompt-answer", 1)), theme::color_surface()) << name;
    EXPECT_EQ(text_color(window(), "Cancel"), theme::color_text()) << name;
    shoot("vyr_prompt_quit_" + name + ".png");
    simulate_keystrokes(window(), "escape");
    idle();
    EXPECT_FALSE(window().has_prompt());
  }
  theme::set_theme_mode(theme::ThemeMode::Light);
}

TEST_F(RootRender, ResizeHandlesDragTheWindowAndTheExplorerEdge) {
  launch("main.rs", drag_source(3));
  auto drag = [&](const ui::ElementId& id, ui::Point to) {
    ui::Point from = ui::center_of(window(), id);
    from.x = std::min(from.x, window().bounds_of(id)->left() + 1);  // the tree handle's half over the code pane lies below it
    ui::simulate_mouse_move(window(), from);
    window().dispatch_mouse(ui::MouseDownEvent{from});
    ui::simulate_mouse_move(window(), to, ui::MouseButton::Primary);
    idle();  // a frame follows the move, as on screen
    window().dispatch_mouse(ui::MouseUpEvent{to});
    idle();
  };
  drag("resize-right", {500, 300});
  EXPECT_EQ(window().viewport_size(), (ui::Size{720, 800}));
  drag("resize-bottom-right", {900, 300});
  EXPECT_EQ(window().viewport_size(), (ui::Size{900, 460}));
  drag("resize-bottom", {400, 600});
  EXPECT_EQ(window().viewport_size(), (ui::Size{900, 600}));

  drag("tree-resize-handle", {1000, 200});
  EXPECT_EQ(root().settings->ui.tree_width, 640.0f);
  EXPECT_FALSE(fs::exists(config_path())) << "released away from the handle: not saved";
  drag("tree-resize-handle", {300, 200});  // the release lands on the column's edge, under the code pane
  EXPECT_EQ(root().settings->ui.tree_width, 300.0f);
  EXPECT_EQ(read_settings(config_path()).value().ui.tree_width, 300.0f) << "released over the handle: saved";
}

}  // namespace
}  // namespace vyr
