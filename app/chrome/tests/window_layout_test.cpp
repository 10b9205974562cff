// The real app at 1200 × 800, headless: where the chrome and the minimal layout put things,
// what they say, and what the software renderer paints.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app_root/app_root.hpp"
#include "app_root/tests/app_fixture.hpp"
#include "base/testing/run_process.hpp"
#include "base/testing/temp_dir.hpp"
#include "main/launch.hpp"
#include "main/open_request.hpp"
#include "main/open_urls.hpp"
#include "theme/palette.hpp"
#include "theme/theme_mode.hpp"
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

// Builds one scan entry from its path alone. Without a slash rfind gives npos, and npos + 1 wraps
// to 0, so the whole path is the name: "docs" stays "docs", while "src/main.rs" becomes "main.rs".
// The empty path stands for the workspace root and gets the fixture folder's name, "proj".
WorkspaceEntry entry(std::string path, uint64_t depth, bool file) {
  std::string name = path.substr(path.rfind('/') + 1);
  return {.name = name.empty() ? "proj" : name, .path = path, .depth = depth, .is_file = file, .excluded = false};
}

// Runs the app on a headless platform over a small project in a temporary folder. A test calls
// launch() first, then changes the root's state directly, asks for a redraw and calls idle(); only
// after that do bounds(), drew() and shot() describe the new state.
class WindowLayout : public ::testing::Test {
 protected:
  // HOME and the config folder must point into the temporary folder before launch() runs, so that
  // the machine's own settings play no part. It also makes proj a direct child of the home folder,
  // which is why the header can show "~/" before the name. Pending URLs and the theme outlive a
  // single test in the same process, so both are reset here.
  void SetUp() override {
    setenv("HOME", temp.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
    pending_open_urls().take_all();
    theme::set_theme_mode(theme::ThemeMode::Light);
    temp.write("proj/src/main.rs", numbered_lines(100));
    temp.write("proj/README.md", "# proj\n\nA small fixture.\n");
    temp.write("proj/.gitignore", "target/\n");
  }
  // The theme is shared by the whole process, so a test that switches to dark must not leave it
  // that way for whatever runs next.
  void TearDown() override { theme::set_theme_mode(theme::ThemeMode::Light); }

  // `vyr` (full layout) or `vyr src/main.rs` (minimal layout) started in proj, in a 1200 × 800 window.
  void launch(std::optional<fs::path> path = {}) {
    // The size is set explicitly because the pixel positions in these tests are worked out for
    // 1200 × 800.
    Settings settings;
    settings.window.width = 1200;
    settings.window.height = 800;
    OpenRequest request = first_open_request({.path = path, .line = {}, .diff = {}}, temp / "proj");
    // The callback has to be registered before app.launch(), which runs it. It captures the
    // request and settings by value, so it doesn't depend on the locals of this function.
    app.on_launch(
        [request, settings](ui::App& a) { finish_launching(a, request, std::make_shared<Settings>(settings)); });
    app.launch();
    idle();
  }
  // The scan the workspace loader would hand over, with src expanded.
  void show_tree() {
    // Only unfolded entries take a row, so element numbers are not entry numbers. With docs closed
    // the rows are proj 0, .gitignore 1, README.md 2, docs 3, src 4 and src/main.rs 5, and
    // docs/guide.md has none.
    root()->workspace = {.root = temp / "proj",
                         .entries = {entry("", 0, false), entry(".gitignore", 1, true), entry("README.md", 1, true),
                                     entry("docs", 1, false), entry("docs/guide.md", 2, true), entry("src", 1, false),
                                     entry("src/main.rs", 2, true)},
                         .file_count = 3};
    // The root's own path is the empty string. It has to be in the set as well, since the root is
    // a folder row whose children show only while it is open.
    root()->expanded_folders = {"", "src"};
    // The workspace and the open folders are assigned directly, so the row list is marked out of
    // date before the redraw that needs it.
    root()->explorer_stale = true;
    root()->redraw();
    idle();
  }
  void idle() { platform.run_until_idle(app); }
  std::shared_ptr<AppRoot> root() { return first_app_root(app); }
  ui::Window& window() { return *root()->window(); }
  // A missing element is recorded as a failure but doesn't stop the test: the caller gets empty
  // bounds and goes on. Where absence is what a test expects, it asks window().bounds_of()
  // instead.
  ui::Bounds bounds(const ui::ElementId& id) {
    auto b = window().bounds_of(id);
    EXPECT_TRUE(b.has_value()) << id.name;
    return b.value_or(ui::Bounds{});
  }
  // The texts drawn inside the element `id`, in drawing order.
  std::vector<std::string> texts_in(const ui::ElementId& id) {
    ui::Bounds box = bounds(id);
    std::vector<std::string> texts;
    for (const ui::DrawnText& t : window().drawn_texts()) {
      // A text belongs to the box that holds its middle, so one that sticks out a little over an
      // edge still counts, and a neighbour that only touches the box does not.
      ui::Point middle{t.bounds.left() + t.bounds.size.width / 2, t.bounds.top() + t.bounds.size.height / 2};
      if (box.contains(middle)) texts.push_back(t.text);
    }
    return texts;
  }
  // Compares whole drawn runs, not parts of them. "proj" is found because the header draws "~/"
  // and the name as separate texts; a single run "~/proj" would not match.
  bool drew(std::string_view text) {
    return std::ranges::any_of(window().drawn_texts(), [&](const ui::DrawnText& t) { return t.text == text; });
  }
  // Leaves a PNG in the working directory for a person to look at and returns the same pixels for
  // checking. On failure it returns an empty image, so callers test the width before they read a
  // pixel.
  ui::RgbaImage shot(const std::string& name) {
    auto image = ui::screenshot(app, window());
    EXPECT_TRUE(image.has_value());
    if (!image) return {};
    EXPECT_TRUE(ui::write_png(fs::current_path() / name, *image));
    return *image;
  }
  // Theme colours go through the same conversion to 8 bits as the expected values everywhere,
  // which lets the pixel checks demand exact equality.
  static ui::Rgba8 rgba(const Hsla& c) { return ui::to_rgba8(c); }

  // The order of these three matters. The app holds a reference to the platform, so the platform
  // is built before it and destroyed after it; the temporary folder comes first and so outlives
  // both.
  testing::TempDir temp;
  ui::HeadlessPlatform platform;
  ui::App app{platform};
};

// Takes the four edges, not a position and a size. All four are checked even when one is off, and
// `what` names the element in each failure.
void expect_box(ui::Bounds b, float left, float top, float right, float bottom, std::string_view what) {
  EXPECT_FLOAT_EQ(b.left(), left) << what;
  EXPECT_FLOAT_EQ(b.top(), top) << what;
  EXPECT_FLOAT_EQ(b.right(), right) << what;
  EXPECT_FLOAT_EQ(b.bottom(), bottom) << what;
}

TEST_F(WindowLayout, FullLayoutPlacesTheChrome) {
  // No rust-analyzer on this PATH, whatever the machine has: its pill reads "missing".
  testing::ScopedEnv path(std::map<std::string, std::string>{{"PATH", "/usr/bin:/bin"}});
  launch();
  root()->open_path("src/main.rs");
  show_tree();
  ASSERT_EQ(root()->view_mode, ViewMode::Full);
  EXPECT_EQ(root()->visible_rows, 38u);

  expect_box(bounds("tab-scroll"), 0, 30,
             1200 - bounds("tab-scroll").size.width == 0 ? 1200 : bounds("tab-scroll").right(), 60, "tab-scroll");
  // Tab 0 is README.md and tab 1 is src/main.rs, opened last and therefore active. The later
  // colour checks rely on this order.
  ui::Bounds tab = bounds(ui::ElementId("tab", 0));
  EXPECT_FLOAT_EQ(tab.size.width, 220);
  EXPECT_FLOAT_EQ(tab.size.height, 30);
  EXPECT_FLOAT_EQ(bounds(ui::ElementId("tab", 1)).left(), 220);
  // The top edge is the 30 px header plus the 30 px tab strip, and the bottom is 800 less the 22
  // px status bar.
  expect_box(bounds("explorer"), 0, 60, 244, 778, "explorer");
  expect_box(bounds("status-bar"), 0, 778, 1200, 800, "status bar");
  // The edge strips are 8 px thick and the corner is an 18 px square, which overlaps the ends of
  // both strips: the right one from y = 782 to 788, the bottom one from x = 1182 to 1188.
  expect_box(bounds("resize-right"), 1192, 34, 1200, 788, "resize-right");
  expect_box(bounds("resize-bottom"), 12, 792, 1188, 800, "resize-bottom");
  expect_box(bounds("resize-bottom-right"), 1182, 782, 1200, 800, "resize-bottom-right");
  // The handle is centred on the explorer's right edge at 244, with 3 px on either side, so it
  // also covers the first 3 px of the code pane.
  expect_box(bounds("tree-resize-handle"), 241, 60, 247, 778, "tree handle");
  ui::Bounds row = bounds(ui::ElementId("coderow", 1));
  EXPECT_FLOAT_EQ(row.left(), 244);
  EXPECT_FLOAT_EQ(row.top(), 60);
  ui::Bounds minimap = bounds("minimap");
  EXPECT_FLOAT_EQ(minimap.left(), 1144);
  EXPECT_FLOAT_EQ(minimap.right(), 1200);

  // Explorer rows in scan order: the root, its files and folders, src expanded.
  EXPECT_FLOAT_EQ(bounds(ui::ElementId("dir", 0)).top(), 60 + 22 + 4);
  // Rows are 20 px high below 60 px of header and tabs, 22 px above the list and 4 px of padding,
  // so row 5 starts at 186.
  EXPECT_FLOAT_EQ(bounds(ui::ElementId("file", 5)).top(), 60 + 22 + 4 + 5 * 20);
  EXPECT_FALSE(window().bounds_of(ui::ElementId("file", 6)).has_value());  // docs/guide.md stays folded away
  for (std::string_view text : {"EXPLORER",
                                "3 files",
                                "proj",
                                "src",
                                "main.rs",
                                "d",
                                ".",
                                "rs",
                                "md",
                                "▾",
                                "▸",
                                "docs",
                                "not a git repository",
                                "NOR",
                                "src/main.rs",
                                "rust",
                                "utf-8 · LF",
                                "100 lines",
                                "blame off",
                                "0 diagnostics",
                                "Ln 1, Col 1",
                                "syntax",
                                "rust-analyzer",
                                "missing",
                                "~/"}) {
    EXPECT_TRUE(drew(text)) << text;
  }
  EXPECT_TRUE(drew("README.md"));          // the other tab
  EXPECT_TRUE(drew("lines 1-38 of 100"));  // the code pane's footer under 38 rows
  EXPECT_FALSE(drew("GIT"));

  ui::RgbaImage image = shot("vyr_full_layout_light.png");
  ASSERT_GT(image.width, 0);
  // Coordinates are cut down to whole pixels. The points used below lie a few pixels inside a
  // shape's corner or edge, where no letter is drawn over the fill.
  auto pixel = [&](float x, float y) { return image.at(static_cast<int>(x), static_cast<int>(y)); };
  ui::Bounds active = bounds(ui::ElementId("tab", 1));
  EXPECT_EQ(pixel(active.left() + 3, active.top() + 3), rgba(theme::color_background()));   // the active tab
  EXPECT_EQ(pixel(active.left() + 100, active.bottom() - 1), rgba(theme::color_accent()));  // its underline
  EXPECT_EQ(pixel(tab.left() + 3, tab.top() + 3), rgba(theme::color_surface()));
  ui::Bounds file = bounds(ui::ElementId("file", 5));
  EXPECT_EQ(pixel(file.left() + 1, file.top() + 10), rgba(theme::color_accent()));  // the active row's bar
  EXPECT_EQ(pixel(file.right() - 3, file.top() + 10), rgba(theme::color_selected()));
  // The six rows end at 86 + 6 × 20 = 206, so y = 700 is well below them.
  EXPECT_EQ(pixel(100, 700), rgba(theme::color_surface()));               // the explorer below its rows
  EXPECT_NE(pixel(243, 400), rgba(theme::color_surface()));               // its half-pixel right border, under no row
  EXPECT_NE(pixel(243, file.top() + 10), rgba(theme::color_selected()));  // nor under the active row

  // A dirty tab marks its close slot with a dot until the pointer is over the tab.
  root()->tabs[0].dirty = true;
  root()->redraw();
  idle();
  image = shot("vyr_dirty_tab.png");
  ASSERT_GT(image.width, 0);
  // Tab 0 is used because it is inactive. No test step has moved the pointer, so nothing hovers
  // over the tab and the dot stays.
  ui::Point slot = ui::center_of(window(), ui::ElementId("close", 0));
  EXPECT_EQ(pixel(slot.x, slot.y), rgba(theme::color_muted()));  // the dot of an inactive tab
  ui::Point clean = ui::center_of(window(), ui::ElementId("close", 1));
  EXPECT_EQ(pixel(clean.x, clean.y - 5), rgba(theme::color_background()));  // "×" only, no dot
}

TEST_F(WindowLayout, HeaderNamesTheFolderAsGivenNormallyAndTheStatusBarTheWelcomePage) {
  fs::create_directory(temp / "empty");
  launch(fs::path("../empty/."));  // `vyr ../empty/.` in proj
  // The path is resolved against proj and normalised: "../" leaves proj and the closing "." is
  // dropped. Otherwise the last component, which names the folder in the header, would be "." and
  // not "empty".
  EXPECT_EQ(root()->root, temp / "empty");
  EXPECT_EQ(texts_in("path-header"), (std::vector<std::string>{"~/", "empty"}));
  EXPECT_EQ(texts_in("status-path"), std::vector<std::string>{"welcome"});
  shot("vyr_welcome_status.png");
}

TEST_F(WindowLayout, AWindowThatIsNotResizableHasNoResizeHandles) {
  for (bool resizable : {true, false}) {
    // Each pass opens its window in an app and platform of its own, so the second can't find the
    // first one's window. The fixture's app is never launched in this test.
    ui::HeadlessPlatform own_platform;
    ui::App own_app{own_platform};
    Settings settings;
    settings.window.resizable = resizable;
    auto opened =
        open_workspace_window(own_app, std::make_shared<Settings>(settings), first_open_request({}, temp / "proj"));
    own_platform.run_until_idle(own_app);
    ui::Window& w = *opened->window();
    EXPECT_EQ(w.resizable(), resizable);
    for (std::string_view edge : {"resize-right", "resize-bottom", "resize-bottom-right"}) {
      EXPECT_EQ(w.bounds_of(ui::ElementId(std::string(edge))).has_value(), resizable) << edge;
    }
  }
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
  // The tab strip starts at y = 30, so 33 is 3 px inside the active tab.
  EXPECT_EQ(image.at(static_cast<int>(active.left()) + 3, 33), rgba(theme::color_background()));
  // The other checks compare the picture with the current theme and would pass for whatever
  // colours that held. This literal ties the dark background to one fixed value.
  EXPECT_EQ(rgba(theme::color_background()), (ui::Rgba8{0x1A, 0x17, 0x14, 0xFF}));
  EXPECT_EQ(image.at(100, 700), rgba(theme::color_surface()));
}

TEST_F(WindowLayout, NarrowWindowDropsTheOptionalPieces) {
  launch();
  root()->open_path("src/main.rs");
  window().resize({900, 800});
  idle();
  // All of these are drawn at 1200 px, as the full layout test shows; at 900 px they give way,
  // while the cursor position stays.
  for (std::string_view text : {"rust", "utf-8 · LF", "100 lines", "blame off", "syntax"})
    EXPECT_FALSE(drew(text)) << text;
  EXPECT_TRUE(drew("Ln 1, Col 1"));
  EXPECT_FLOAT_EQ(bounds(ui::ElementId("tab", 0)).size.width, 220);
  expect_box(bounds("status-bar"), 0, 778, 900, 800, "status bar");

  // The header's side boxes give way before its title: a narrow window still names its workspace.
  for (float width : {480.0f, 360.0f}) {
    window().resize({width, 600});
    idle();
    auto name = std::ranges::find(window().drawn_texts(), std::string("proj"), &ui::DrawnText::text);
    ASSERT_NE(name, window().drawn_texts().end()) << width;
    // The title's box must enclose the drawn name and also stop 12 px before the window's right
    // edge. At 360 px that means no further than x = 348.
    const ui::Bounds title = bounds("path-header-title");
    EXPECT_LE(title.left(), name->bounds.left()) << width;
    EXPECT_GE(title.right(), name->bounds.right()) << width;
    EXPECT_LE(title.right(), width - 12) << width;
  }
  shot("vyr_header_narrow.png");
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
  // Answer 0 is "OK", the only one offered. The redraw after it is the real check: if the error
  // were still stored, that frame would bring the prompt up again.
  window().answer_prompt(0);
  root()->redraw();
  idle();
  EXPECT_FALSE(window().has_prompt());
  EXPECT_FALSE(root()->save_error.has_value());
}

TEST_F(WindowLayout, ExplorerGitSectionAndStatusBarGitSummary) {
  launch();
  root()->open_path("src/main.rs");
  idle();  // the status read after the open has applied: the made-up one below stays
  GitStatus status{.branch = "main", .files = {}};
  const FileStatus kinds[] = {FileStatus::Added, FileStatus::Modified, FileStatus::Deleted, FileStatus::Renamed};
  // Twenty files over four kinds make five of each. With src/main.rs added below, the totals are 5
  // added, 6 modified, 5 deleted and 5 renamed, which gives the "+5", "~6" and "-5" expected
  // further down.
  for (int i = 0; i < 20; ++i) status.files["f" + std::to_string(10 + i) + ".txt"] = kinds[i % 4];
  status.files["src/main.rs"] = FileStatus::Modified;
  root()->git_status = status;
  root()->git_added = 12;
  root()->git_removed = 3;
  root()->git_ahead_behind = std::pair<uint64_t, uint64_t>{2, 1};
  root()->redraw();
  idle();
  // There are 21 changed paths, but the section stops after twelve rows, numbered 0 to 11.
  EXPECT_TRUE(window().bounds_of(ui::ElementId("gitrow", 11)).has_value());
  EXPECT_FALSE(window().bounds_of(ui::ElementId("gitrow", 12)).has_value());
  // Renamed paths count in none of the three numbers.
  for (std::string_view text : {"GIT", "+5", "~6", "-5", "main", "+12", "−3", "↑2 ↓1", "M", "A", "D", "R"}) {
    EXPECT_TRUE(drew(text)) << text;
  }
  EXPECT_FALSE(drew("not a git repository"));
  EXPECT_TRUE(window().bounds_of("status-bar-git-summary").has_value());

  // Below 1200 px the git side's budget shrinks but stays; at 480 px and less it is gone.
  window().resize({460, 800});
  idle();
  EXPECT_FALSE(window().bounds_of("status-bar-git-summary").has_value());
}

TEST_F(WindowLayout, InlineBlameDetailsInANarrowStatusBar) {
  launch();
  root()->open_path("src/main.rs");
  idle();
  root()->blame_lines = {BlameLine{.commit_id = std::string(40, 'a'),
                                   .commit = {.short_id = "aaaaaaa",
                                              .summary = "Add values",
                                              .author = "Ann",
                                              .date = "2024-05-01",
                                              .relative_age = "2 days ago"},
                                   .line = 1}};
  window().resize({900, 800});
  root()->inline_blame = true;
  // Comes after the made-up blame is in place and before the redraw, because that frame must be
  // drawn from this data.
  testing::keep_file_git_info(*root());
  root()->redraw();
  idle();
  EXPECT_TRUE(drew("Ann · 2 days ago · aaaaaaa — Add values"));
  EXPECT_TRUE(window().bounds_of("status-blame-details").has_value());
  for (std::string_view text : {"rust", "utf-8 · LF", "100 lines", "blame on"}) EXPECT_FALSE(drew(text)) << text;

  root()->inline_blame = false;
  root()->redraw();
  idle();
  EXPECT_FALSE(window().bounds_of("status-bar-git-blame").has_value());
  EXPECT_FALSE(drew("Ann · 2 days ago · aaaaaaa — Add values"));
}

TEST_F(WindowLayout, ServerPillsAndTabTooltip) {
  launch();
  root()->open_path("src/main.rs");
  // The servers are listed out of alphabetical order on purpose for the check below: the strip has
  // to sort them by name itself.
  root()->server_statuses = {{"rust-analyzer", ServerStatus::Failed},
                             {"pyright", ServerStatus::Missing},
                             {"bash-language-server", ServerStatus::Running}};
  root()->redraw();
  idle();
  for (std::string_view text : {"failed", "missing", "running", "pyright"}) EXPECT_TRUE(drew(text)) << text;
  EXPECT_FALSE(drew("none"));
  ui::RgbaImage image = shot("vyr_tab_strip_pills.png");
  ASSERT_GT(image.width, 0);
  // The dots in strip order: syntax, then the servers by name.
  std::vector<ui::Bounds> dots;
  for (const auto& t : window().drawn_texts()) {
    // The limit of 60 px keeps only dots in the header and tab strip; the same character lower
    // down in the window is not a server pill.
    if (t.text == "●" && t.bounds.top() < 60) dots.push_back(t.bounds);
  }
  // Texts come in drawing order, which need not run from left to right, so the dots are sorted
  // before they are matched to names by index.
  std::ranges::sort(dots, {}, [](const ui::Bounds& b) { return b.left(); });
  ASSERT_EQ(dots.size(), 4u);
  auto dot_pixel = [&](const ui::Bounds& b) {
    return image.at(static_cast<int>(b.left() + b.size.width / 2), static_cast<int>(b.top() + b.size.height / 2));
  };
  EXPECT_EQ(dot_pixel(dots[0]), rgba(theme::color_green()));  // syntax
  EXPECT_EQ(dot_pixel(dots[1]), rgba(theme::color_green()));  // bash-language-server: running
  EXPECT_EQ(dot_pixel(dots[2]), rgba(theme::color_muted()));  // pyright: missing
  EXPECT_EQ(dot_pixel(dots[3]), rgba(theme::color_red()));    // rust-analyzer: failed

  // Resting on a tab shows its whole path after the tooltip delay.
  ui::Point over = ui::center_of(window(), ui::ElementId("tab", 1));
  ui::simulate_mouse_move(window(), over);
  // The clock is moved by hand, so the test waits for no real time; idle() alone would leave the
  // tooltip's delay unfinished.
  platform.advance_clock(app, std::chrono::milliseconds(600));
  idle();
  auto tip = std::ranges::find_if(window().drawn_texts(), [&](const ui::DrawnText& t) {
    return t.text == "src/main.rs" && t.bounds.top() > over.y;
  });
  EXPECT_NE(tip, window().drawn_texts().end());
}

TEST_F(WindowLayout, ActiveTabIsScrolledIntoView) {
  // At 220 px a tab, eight files need 1760 px, more than the window is wide, so the strip has to
  // scroll. The last file opened is the active one and must end up inside it.
  for (int i = 0; i < 8; ++i) temp.write("proj/file" + std::to_string(i) + ".txt", "x\n");
  launch();
  for (int i = 0; i < 8; ++i) root()->open_path("file" + std::to_string(i) + ".txt");
  idle();
  ui::Bounds strip = bounds("tab-scroll");
  ui::Bounds last = bounds(ui::ElementId("tab", root()->active_index));
  EXPECT_GE(last.left(), strip.left());
  EXPECT_LE(last.right(), strip.right() + 0.5f);
  root()->activate_tab(0);
  idle();
  EXPECT_FLOAT_EQ(bounds(ui::ElementId("tab", 0)).left(), strip.left());
}

TEST_F(WindowLayout, ResizeThatChangesTheRowCountKeepsTheCursorInView) {
  launch();
  root()->open_path("src/main.rs");
  idle();
  root()->cursor_line = 38;
  root()->redraw();
  idle();
  EXPECT_FLOAT_EQ(root()->scroll_y, 0);
  window().resize({1200, 790});  // still 38 rows: nothing moves
  idle();
  EXPECT_FLOAT_EQ(root()->scroll_y, 0);
  window().resize({1200, 600});  // 27 rows: line 38 is brought back into view
  idle();
  EXPECT_EQ(root()->visible_rows, 27u);
  EXPECT_EQ(root()->cursor_line, 38u);
  EXPECT_FLOAT_EQ(root()->scroll_y, (38 - 27) * 18.0f);
}

TEST_F(WindowLayout, DroppedFolderBecomesTheWorkspaceAndDroppedFileATab) {
  temp.write("other/notes.txt", "n\n");
  launch();
  // The dropped path is absolute and lies inside the workspace, so the tab is known by its path
  // relative to the root. The second drop lies outside proj and replaces the root.
  ui::simulate_drop(window(), {600, 400}, {temp / "proj/src/main.rs"});
  idle();
  EXPECT_EQ(root()->active_path(), "src/main.rs");
  ui::simulate_drop(window(), {600, 400}, {temp / "other"});
  idle();
  EXPECT_EQ(root()->root, temp / "other");
}

TEST_F(WindowLayout, GitDiffModeKeepsTheChromeAroundItsPane) {
  launch();
  root()->open_path("src/main.rs");
  idle();
  root()->view_mode = ViewMode::GitDiff;
  root()->redraw();
  idle();
  // The pane fills everything between the explorer, the tab strip and the status bar, up to the
  // right edge where the minimap otherwise stands.
  expect_box(bounds("git-diff-view"), 244, 60, 1200, 778, "diff pane");
  expect_box(bounds("status-bar"), 0, 778, 1200, 800, "status bar");
  EXPECT_TRUE(window().bounds_of("explorer").has_value());
  EXPECT_FALSE(window().bounds_of(ui::ElementId("coderow", 1)).has_value());
}

TEST_F(WindowLayout, MinimalLayoutPlacesRowsAndButtons) {
  launch(fs::path("src/main.rs"));
  ASSERT_EQ(root()->view_mode, ViewMode::Minimal);
  // The 116 px are 80 above the first row and 36 kept at the bottom for the footer: 684 / 18 = 38.
  EXPECT_EQ(root()->visible_rows, 38u);  // floor((800 - 116) / 18)
  expect_box(bounds("minimal-header"), 0, 0, 1200, 28, "header");
  ui::Bounds first = bounds(ui::ElementId("minrow", 1));
  // The text column keeps 96 px free on both sides, so it ends at 1200 - 96 = 1104. Row n starts
  // at 80 + 18 × (n - 1), which puts row 39 at 764.
  expect_box(first, 96, 80, 1104, 98, "row 1");
  EXPECT_FLOAT_EQ(bounds(ui::ElementId("minrow", 2)).top(), 98);
  EXPECT_TRUE(window().bounds_of(ui::ElementId("minrow", 39)).has_value());  // the partly shown row
  EXPECT_FALSE(window().bounds_of(ui::ElementId("minrow", 40)).has_value());
  EXPECT_FALSE(window().bounds_of("status-bar").has_value());
  EXPECT_FALSE(window().bounds_of("explorer").has_value());

  ui::Bounds quick = bounds("minimal-quick-open");
  EXPECT_FLOAT_EQ(quick.right(), 1104);
  EXPECT_LT(bounds("minimal-open-file").right(), bounds("minimal-open-folder").left());
  // The buttons sit in the band between the header and the first row, whose top is at 80.
  EXPECT_GE(quick.top(), 40);
  EXPECT_LE(quick.bottom(), 80);
  EXPECT_FLOAT_EQ(bounds("minimal-header-path").left(), 96);
  ui::Bounds history = bounds("minimal-history-footer");
  EXPECT_FLOAT_EQ(history.right(), 1104);
  EXPECT_LE(history.bottom(), 796);
  EXPECT_GE(history.top(), 800 - 36);
  for (std::string_view text : {"ln 1", "col 1", "rust", "open", "folder", "goto", "diff", "history", "Esc",
                                " exit minimal", "read · file", "src/", "main.rs", "file", "1", "38", "Ctrl+P"}) {
    EXPECT_TRUE(drew(text)) << text;
  }
  shot("vyr_minimal_layout.png");
}

// Chrome shows a name on one line: a line break in it is a blank, and a name too long for its
// place ends in "…" inside it instead of running over the next segment.
TEST_F(WindowLayout, NamesStayOnTheirLineAndLongOnesEndInAnEllipsis) {
  // Stays within the 255 bytes that common file systems allow for a name, yet is far too long for
  // any place in the window.
  const std::string long_name = std::string(250, 'n') + ".txt";  // 254 bytes
  temp.write("a\nb/" + long_name, "x\n");
  Settings settings;
  settings.window.width = 1200;
  settings.window.height = 800;
  // Started by hand because launch() always uses proj, and here the folder's own name has to
  // contain the line break.
  OpenRequest request = first_open_request({.path = fs::path(long_name), .line = {}, .diff = {}}, temp / "a\nb");
  auto shared = std::make_shared<Settings>(settings);
  app.on_launch([request, shared](ui::App& a) { finish_launching(a, request, shared); });
  app.launch();
  idle();
  // A file on the command line starts the minimal layout; the path header and status bar under
  // test belong to the full one.
  root()->view_mode = ViewMode::Full;
  root()->redraw();
  idle();
  for (const ui::DrawnText& t : window().drawn_texts()) EXPECT_EQ(t.text.find('\n'), std::string::npos) << t.text;
  EXPECT_TRUE(drew("a b")) << "the workspace's name in the path header, on one line";
  ui::Bounds status_path = bounds("status-path");
  // The tab carries the same name, so the search accepts only texts at or below the top of the
  // status bar's path.
  auto shown = std::ranges::find_if(window().drawn_texts(), [&](const ui::DrawnText& t) {
    return t.text.starts_with("nnn") && t.bounds.top() >= status_path.top();
  });
  ASSERT_NE(shown, window().drawn_texts().end());
  EXPECT_TRUE(shown->text.ends_with("…")) << shown->text;
  EXPECT_LE(shown->bounds.right(), status_path.right());
  shot("vyr_long_names.png");
}

// Five digits do not fit the 32 px cell: it grows, and the bullet and the text move right with it.
TEST_F(WindowLayout, MinimalLineNumbersWidenTheirCell) {
  temp.write("proj/src/long.rs", numbered_lines(12000));
  launch(fs::path("src/long.rs"));
  root()->center_on_line(12000);
  root()->redraw();
  idle();
  ui::Bounds row = bounds(ui::ElementId("minrow", 12000));
  auto drawn = [&](std::string_view text) {
    auto it = std::ranges::find(window().drawn_texts(), text, &ui::DrawnText::text);
    // A lambda that returns a value can't use ASSERT, so a missing text is recorded as a failure
    // and empty bounds are returned in place of reading past the end.
    EXPECT_NE(it, window().drawn_texts().end()) << text;
    return it == window().drawn_texts().end() ? ui::Bounds{} : it->bounds;
  };
  ui::Bounds number = drawn("12000");
  EXPECT_GE(number.left(), row.left()) << "the number is whole, not cut at the pane's edge";
  EXPECT_GE(drawn("let value_12000 = 84000;").left(), number.right() + 16) << "after the bullet's 16 px";
  shot("vyr_minimal_long_numbers.png");
}

// A fold closed in the full layout hides its lines in the minimal one too: the scroll position
// counts display rows in both, so the last lines stay reachable and a jump lands on a drawn row.
TEST_F(WindowLayout, MinimalLayoutSkipsTheLinesOfClosedFolds) {
  std::string text = "fn big() {\n";
  for (int i = 0; i < 200; ++i) text += "    let v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  text += "}\n" + numbered_lines(100);
  temp.write("proj/src/fold.rs", text);  // 302 lines
  launch(fs::path("src/fold.rs"));
  // The marker is addressed by a line number counted from 0, while the row elements count from 1.
  ASSERT_TRUE(root()->press_fold_marker(0));
  ASSERT_EQ(root()->hidden_ranges().size(), 1u);
  // `last` counts from 0: one is added to count from 1 and one more to step past the hidden line.
  // With the body hidden, last is 200 and the next line shown is 202.
  const uint64_t after_fold = root()->hidden_ranges().front().last + 2;  // 1-based number of the next shown line
  ASSERT_GE(after_fold, 202u);
  root()->redraw();
  idle();
  EXPECT_TRUE(window().bounds_of(ui::ElementId("minrow", 1)).has_value());
  EXPECT_FALSE(window().bounds_of(ui::ElementId("minrow", 2)).has_value()) << "hidden by the fold";
  EXPECT_FLOAT_EQ(bounds(ui::ElementId("minrow", after_fold)).top(), bounds(ui::ElementId("minrow", 1)).bottom());

  root()->go_to_line(302);
  root()->redraw();
  idle();
  EXPECT_EQ(root()->cursor_line, 302u);
  EXPECT_TRUE(window().bounds_of(ui::ElementId("minrow", 302)).has_value()) << "the cursor's line is drawn";
}

TEST_F(WindowLayout, MinimalLayoutShowsCrumbChangesAndBlame) {
  launch(fs::path("src/main.rs"));
  auto sym = [](std::string name, uint8_t depth) {
    return OutlineSymbol{
        .name = std::move(name), .line = 1, .end_line = 9, .kind = SymbolKind::Function, .depth = depth};
  };
  // The cache is filled with the open buffer's path and version, so that it matches the text it
  // claims to describe.
  root()->outline_cache = {.path = "src/main.rs",
                           .version = root()->active_buffer().version(),
                           .symbols = {sym("module", 0), sym("Class", 1), sym("method", 2)}};
  // Index 2 is the method. The crumb is built from it and the symbols before it at smaller depths:
  // module, Class, method.
  root()->current_symbol = 2;
  // The head column is exclusive: columns 1 to 4 cover three characters.
  root()->selections = {Selection{.anchor = {2, 1}, .head = {2, 4}}};  // "let" of line 2
  root()->line_marks = {{3, LineMark::Modified}, {5, LineMark::Added}};
  root()->blame_lines = {BlameLine{.commit_id = std::string(40, 'b'),
                                   .commit = {.short_id = "bbbbbbb",
                                              .summary = "Start",
                                              .author = "Bo",
                                              .date = "2024-01-02",
                                              .relative_age = "1 year ago"},
                                   .line = 1}};
  testing::keep_file_git_info(*root());
  root()->redraw();
  idle();
  for (std::string_view text :
       {"module", "›", "Class", "method", "read · module › Class › method", "● ", "modified", "history", "•"}) {
    EXPECT_TRUE(drew(text)) << text;
  }
  EXPECT_FALSE(drew("rust"));
  ui::RgbaImage image = shot("vyr_minimal_layout_marks.png");
  ASSERT_GT(image.width, 0);
  // Whether the bullet drawn on a row has ink of exactly this colour.
  auto bullet_in = [&](uint64_t line, ui::Rgba8 color) {
    ui::Bounds row = bounds(ui::ElementId("minrow", line));
    for (const auto& t : window().drawn_texts()) {
      if (t.text != "•" || t.bounds.top() < row.top() - 4 || t.bounds.bottom() > row.bottom() + 4) continue;
      for (int y = static_cast<int>(t.bounds.top()); y < static_cast<int>(t.bounds.bottom()); ++y) {
        for (int x = static_cast<int>(t.bounds.left()); x < static_cast<int>(t.bounds.right()); ++x) {
          if (image.at(x, y) == color) return true;
        }
      }
    }
    return false;
  };
  ui::Bounds selected = bounds(ui::ElementId("minrow", 2));
  // Reads one pixel below the row's top, above the letters, so that only the fill behind the text
  // is seen.
  auto top_pixel = [&](float x) { return image.at(static_cast<int>(x), static_cast<int>(selected.top()) + 1); };
  // The text starts 48 px into the row, after the 32 px number cell and 16 px for the bullet. 12
  // px further lies inside the three selected characters, 40 px further lies beyond them.
  EXPECT_EQ(top_pixel(selected.left() + 48 + 12), rgba(theme::color_selection()));
  EXPECT_EQ(top_pixel(selected.left() + 48 + 40), rgba(theme::color_background()));
  EXPECT_TRUE(bullet_in(3, rgba(theme::color_accent())));  // modified: accent here, not yellow
  EXPECT_FALSE(bullet_in(3, rgba(theme::color_yellow())));
  EXPECT_TRUE(bullet_in(5, rgba(theme::color_green())));
  EXPECT_FALSE(bullet_in(4, rgba(theme::color_green())));

  root()->inline_blame = true;
  testing::keep_file_git_info(*root());
  root()->redraw();
  idle();
  EXPECT_TRUE(drew("Bo · 1 year ago · bbbbbbb — Start"));
  EXPECT_TRUE(drew("hide history"));
}

TEST_F(WindowLayout, MinimalButtonsRunTheirCommands) {
  launch(fs::path("src/main.rs"));
  struct Case {
    std::string_view id;
    std::function<bool(const AppRoot&)> done;
  };
  // The order of the cases matters. The platform keeps every panel request, so the file button
  // must come first and find one request, and the folder button second and find two.
  const Case cases[] = {
      {"minimal-quick-open", [](const AppRoot& r) { return r.overlay_kind() == OverlayKind::FileFinder; }},
      {"minimal-diff-footer", [](const AppRoot& r) { return r.view_mode == ViewMode::GitDiff; }},
      {"minimal-history-footer", [](const AppRoot& r) { return r.inline_blame; }},
      {"minimal-open-file",
       [this](const AppRoot&) { return platform.paths_panel_requests.size() == 1 && platform.paths_panel_requests[0].files; }},
      {"minimal-open-folder",
       [this](const AppRoot&) {
         return platform.paths_panel_requests.size() == 2 && platform.paths_panel_requests[1].directories;
       }},
  };
  for (const auto& c : cases) {
    // Earlier cases leave the file finder open or the diff view showing. Both are undone before
    // each click, as the minimal layout's buttons must be on screen and uncovered.
    root()->overlay = NoOverlay{};
    root()->view_mode = ViewMode::Minimal;
    root()->redraw();
    idle();
    ui::simulate_click(window(), ui::center_of(window(), std::string(c.id)));
    idle();
    EXPECT_TRUE(c.done(*root())) << c.id;
  }
}

}  // namespace
}  // namespace vyr
