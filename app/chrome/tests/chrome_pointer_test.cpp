// Clicks and drags on the window chrome of the real app: tabs and their close marks, explorer
// rows and its resize handle, status-bar items and the headers that move the window.

#include <algorithm>

#include "app_root/tests/app_fixture.hpp"
#include "settings/config_dir.hpp"
#include "settings/settings.hpp"
#include "ui/render/png_writer.hpp"

namespace vyr {
namespace {

class ChromePointer : public testing::AppFixture {
 protected:
  // A window in the full layout on folder p with `files` open as tabs, the first one active.
  void open_tabs(std::initializer_list<std::string_view> files) {
    for (std::string_view f : files) temp.write("p/" + std::string(f), "text of " + std::string(f));
    launch_on(temp / "p");
    for (std::string_view f : files) root().open_path(std::string(f));
    idle();
    root().activate_tab(0);
    idle();
  }
  void click(const ui::ElementId& id, ui::MouseButton button = ui::MouseButton::Primary, uint32_t count = 1) {
    ui::simulate_click(window(), ui::center_of(window(), id), button, count);
    idle();
  }
  // The index of the explorer row showing `path`, if it is shown.
  std::optional<size_t> explorer_row(std::string_view path) {
    const auto& rows = root().explorer_rows;
    const auto& entries = root().workspace.entries;
    auto it = std::ranges::find_if(rows, [&](uint32_t row) { return entries[row].path == path; });
    if (it == rows.end()) return std::nullopt;
    return static_cast<size_t>(it - rows.begin());
  }
  ui::HeadlessWindow& desktop_window() { return static_cast<ui::HeadlessWindow&>(window().platform_window()); }
};

TEST_F(ChromePointer, TabClicksActivateAndCloseMarksCloseOnlyTheirTab) {
  open_tabs({"a.txt", "b.txt", "c.txt"});
  ASSERT_EQ(root().tabs.size(), 3u);
  click({"tab", 1});
  EXPECT_EQ(root().active_path(), "b.txt");
  click({"tab", 2}, ui::MouseButton::Secondary);  // any button activates
  EXPECT_EQ(root().active_path(), "c.txt");
  click({"tab", 0});
  click({"close", 2});  // the tab under the mark is not activated on the way out
  ASSERT_EQ(root().tabs.size(), 2u);
  EXPECT_EQ(root().active_path(), "a.txt");
  click({"close", 0});
  ASSERT_EQ(root().tabs.size(), 1u);
  EXPECT_EQ(root().active_path(), "b.txt");
}

// Nine tabs in 1,500 px: the strip scrolls under the wheel a whole tab a notch, so its left edge
// always starts a tab (no sliver showing a lone "×"), and the active tab is shown whole.
TEST_F(ChromePointer, TabsThatDoNotFitScrollInWholeTabsUnderTheWheel) {
  constexpr size_t kFiles = 9;
  for (size_t i = 0; i < kFiles; ++i) temp.write("p/a_rather_long_module_name_" + std::to_string(i) + ".py", "x\n");
  Settings settings;
  settings.window.width = 1500;
  settings.window.height = 950;
  launch_request(first_open_request({}, temp / "p"), settings);
  for (size_t i = 0; i < kFiles; ++i) root().open_path("a_rather_long_module_name_" + std::to_string(i) + ".py");
  idle();
  const size_t kTabs = root().tabs.size();  // the welcome tab may stay beside them
  ASSERT_GE(kTabs, kFiles);
  const ui::Bounds strip = *window().bounds_of("tab-scroll");
  auto tab = [&](size_t i) { return *window().bounds_of(ui::ElementId("tab", i)); };
  auto first_shown = [&] {
    size_t i = 0;
    while (i < kTabs && tab(i).right() <= strip.left() + 0.5f) ++i;
    return i;
  };
  auto expect_whole_tab_at_left = [&](std::string_view when) {
    EXPECT_NEAR(tab(first_shown()).left(), strip.left(), 0.01f) << when;
  };
  ASSERT_GT(tab(kTabs - 1).right() - tab(0).left(), strip.size.width);  // they do not fit
  const size_t start = first_shown();
  EXPECT_GT(start, 0u);
  EXPECT_LE(tab(kTabs - 1).right(), strip.right() + 0.01f);  // the active one, whole
  expect_whole_tab_at_left("after opening");
  auto wheel = [&](float notches) {
    ui::simulate_wheel(window(), ui::center_of(window(), "tab-scroll"), {ui::ScrollDelta::Unit::Lines, {0, notches}});
    idle();
  };
  for (size_t i = start; i > 0; --i) {
    wheel(1);  // up: one tab back
    EXPECT_EQ(first_shown(), i - 1);
    expect_whole_tab_at_left("scrolled back");
  }
  wheel(1);
  EXPECT_EQ(first_shown(), 0u);
  ui::simulate_wheel(window(), ui::center_of(window(), "tab-scroll"), {ui::ScrollDelta::Unit::Pixels, {0, -150}});
  idle();
  EXPECT_EQ(first_shown(), 0u);  // a touchpad's pixels count until they make a tab
  ui::simulate_wheel(window(), ui::center_of(window(), "tab-scroll"), {ui::ScrollDelta::Unit::Pixels, {0, -150}});
  idle();
  EXPECT_EQ(first_shown(), 1u);
  for (int i = 0; i < 20; ++i) wheel(-1);
  EXPECT_EQ(first_shown(), start);  // the end: the last tab whole, a tab starting at the left edge
  expect_whole_tab_at_left("scrolled to the end");
  EXPECT_LE(tab(kTabs - 1).right(), strip.right() + 0.01f);
  // A title cut short keeps its gap before the close mark.
  for (size_t i = first_shown(); i < kTabs; ++i) {
    const ui::Bounds close = *window().bounds_of(ui::ElementId("close", i));
    for (const auto& t : window().drawn_texts()) {
      if (!t.text.starts_with("a_rather") || !tab(i).contains(t.bounds.origin + ui::Point{1, 1})) continue;
      EXPECT_LE(t.bounds.right(), close.left() - 7 + 0.01f) << t.text;
    }
  }
  wheel(2);  // back by one to look at a scrolled strip
  auto image = ui::screenshot(app, window());
  ASSERT_TRUE(image.has_value());
  EXPECT_TRUE(ui::write_png(std::filesystem::current_path() / "vyr_tabs_scrolled.png", *image));
}

TEST_F(ChromePointer, ExplorerRowsToggleFoldersOpenFilesAndOpenTheMenu) {
  temp.write("p/src/main.rs", "fn main() {}\n");
  temp.write("p/top.txt", "top\n");
  launch_on(temp / "p");
  ASSERT_TRUE(explorer_row("src"));
  ASSERT_TRUE(explorer_row("src/main.rs"));  // a new workspace shows every folder open

  click({"dir", *explorer_row("src")});
  EXPECT_FALSE(root().expanded_folders.contains("src"));
  EXPECT_FALSE(explorer_row("src/main.rs"));
  click({"dir", *explorer_row("src")});
  ASSERT_TRUE(explorer_row("src/main.rs"));
  click({"file", *explorer_row("src/main.rs")});
  EXPECT_EQ(root().active_path(), "src/main.rs");

  // A right click offers the menu and neither toggles nor opens. The shown menu takes the next press
  // (it only closes), so each row is tried with none shown.
  struct Case {
    ui::ElementId row;
    std::string path;
  };
  const Case cases[] = {{{"dir", *explorer_row("src")}, "src"}, {{"file", *explorer_row("top.txt")}, "top.txt"}};
  for (const Case& c : cases) {
    root().context_menu.reset();
    root().redraw();
    idle();
    ui::Point at = ui::center_of(window(), c.row);
    ui::simulate_click(window(), at, ui::MouseButton::Secondary);
    idle();
    ASSERT_TRUE(root().context_menu) << c.path;
    auto* menu = std::get_if<ExplorerContextMenu>(&*root().context_menu);
    ASSERT_NE(menu, nullptr) << c.path;
    EXPECT_EQ(menu->path, c.path);
    EXPECT_EQ(root().context_menu_position, (std::pair{at.x, at.y}));
  }
  EXPECT_TRUE(root().expanded_folders.contains("src"));
  EXPECT_EQ(root().active_path(), "src/main.rs");
}

TEST_F(ChromePointer, ALongTreeBuildsTheRowsInViewYetScrollsThroughThemAll) {
  constexpr size_t kFiles = 400;
  for (size_t i = 0; i < kFiles; ++i)
    temp.write("p/f" + std::string(i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i), "");
  launch_on(temp / "p");
  ASSERT_EQ(root().explorer_rows.size(), kFiles + 1);
  auto built = [&](const ui::ElementId& id) { return window().bounds_of(id).has_value(); };
  EXPECT_TRUE(built({"dir", 0}));
  EXPECT_TRUE(built({"file", 20}));
  EXPECT_FALSE(built({"file", 200}));
  // The list is as tall as every row, so the scroll range reaches the last one.
  EXPECT_FLOAT_EQ(root().explorer_scroll.content_size().height, 4 + 20.0f * (kFiles + 1) + 4);

  auto row_id = [](size_t i) { return ui::ElementId(i == 0 ? "dir" : "file", i); };
  ui::simulate_wheel(window(), ui::center_of(window(), "explorer-tree"), {ui::ScrollDelta::Unit::Pixels, {0, -2000}});
  idle();
  EXPECT_FLOAT_EQ(root().explorer_scroll.offset().y, -2000);
  testing::expect_rows_fill_the_view(window(), root().explorer_scroll, "explorer-tree", row_id, kFiles + 1, 4, 20);

  ui::simulate_wheel(window(), ui::center_of(window(), "explorer-tree"),
                     {ui::ScrollDelta::Unit::Pixels, {0, -1'000'000}});
  idle();
  EXPECT_FALSE(built({"dir", 0}));
  ASSERT_TRUE(built({"file", kFiles}));
  EXPECT_FLOAT_EQ(window().bounds_of(ui::ElementId("file", kFiles))->bottom(),
                  window().bounds_of("explorer-tree")->bottom() - 4);
  click({"file", kFiles});
  EXPECT_EQ(root().active_path(), "f399");
}

TEST_F(ChromePointer, AWindowThatGrowsWithThePointerOutsideShowsTheRowsItsTreeNowHolds) {
  constexpr size_t kFiles = 200;
  for (size_t i = 0; i < kFiles; ++i) temp.write("p/f" + std::to_string(1000 + i), "");
  Settings settings;
  settings.window.width = 700;
  settings.window.height = 450;
  launch_request(first_open_request({}, temp / "p"), settings);
  auto row_id = [](size_t i) { return ui::ElementId(i == 0 ? "dir" : "file", i); };
  testing::expect_rows_fill_the_view(window(), root().explorer_scroll, "explorer-tree", row_id, kFiles + 1, 4, 20);
  window().resize({1500, 950});  // one frame, and no pointer to ask for another
  idle();
  ASSERT_GT(window().bounds_of("explorer-tree")->size.height, 700);
  testing::expect_rows_fill_the_view(window(), root().explorer_scroll, "explorer-tree", row_id, kFiles + 1, 4, 20);
}

TEST_F(ChromePointer, TreeHandleDragSetsTheWidthAndOnlyAReleaseOnItSaves) {
  launch_on(temp / "p");
  auto saved_width = [&] {
    auto saved = read_settings(config_path());
    return saved ? saved->ui.tree_width : 0.0f;
  };
  // The handle's right half, over the code pane's left edge: the handle takes the press there too.
  auto grip_of = [&] { return ui::center_of(window(), "tree-resize-handle") + ui::Point{2.5f, 0}; };
  ui::Point grip = grip_of();
  window().dispatch_mouse(ui::MouseDownEvent{grip, ui::MouseButton::Primary, 1, {}});
  ui::simulate_mouse_move(window(), {1000, grip.y}, ui::MouseButton::Primary);
  idle();
  EXPECT_EQ(root().settings->ui.tree_width, 640.0f);
  window().dispatch_mouse(ui::MouseUpEvent{{1000, grip.y}, ui::MouseButton::Primary, 1, {}});
  idle();
  EXPECT_NE(saved_width(), 640.0f);  // released away from the handle

  grip = grip_of();
  window().dispatch_mouse(ui::MouseDownEvent{grip, ui::MouseButton::Primary, 1, {}});
  ui::simulate_mouse_move(window(), {300, grip.y}, ui::MouseButton::Primary);
  idle();
  EXPECT_EQ(root().settings->ui.tree_width, 300.0f);
  window().dispatch_mouse(ui::MouseUpEvent{{300 - 1.5f, grip.y}, ui::MouseButton::Primary, 1, {}});
  idle();
  EXPECT_EQ(saved_width(), 300.0f);
}

// The summary runs the branch listing; outside a repository that fails with its alert.
TEST_F(ChromePointer, GitRowsOpenTheirFileAndTheSummaryRunsTheBranchListing) {
  temp.write("p/changed.txt", "changed\n");
  launch_on(temp / "p");
  root().git_status = GitStatus{.branch = "main", .files = {{"changed.txt", FileStatus::Modified}}};
  root().redraw();
  idle();
  click({"gitrow", 0});
  EXPECT_EQ(root().active_path(), "changed.txt");
  click("status-bar-git-summary");
  EXPECT_EQ(root().overlay_kind(), OverlayKind::None);
  ASSERT_TRUE(window().current_prompt());
  EXPECT_EQ(window().current_prompt()->message, "Cannot switch branch");
}

TEST_F(ChromePointer, HeadersMoveTheWindowAndDoubleClicksRunTheTitleBarAction) {
  temp.write("p/a.txt", "a");
  launch_on(temp / "p", "a.txt");
  for (auto [mode, header] :
       {std::pair{ViewMode::Minimal, "minimal-header"}, std::pair{ViewMode::Full, "path-header"}}) {
    root().view_mode = mode;
    root().redraw();
    idle();
    uint32_t moves = desktop_window().window_moves;
    uint32_t zooms = desktop_window().titlebar_double_clicks;
    click(header);
    click(header, ui::MouseButton::Primary, 2);
    click(header, ui::MouseButton::Primary, 3);
    EXPECT_EQ(desktop_window().window_moves, moves + 2) << header;
    EXPECT_EQ(desktop_window().titlebar_double_clicks, zooms + 1) << header;
  }
}

}  // namespace
}  // namespace vyr
