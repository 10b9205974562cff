// The editor's and the explorer's context menus in the real window: their rows, what each row
// does, the programs the explorer's rows start (a stand-in xdg-open records them), and
// screenshots in both themes to look at.

#include "overlays/context_menu.hpp"

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "app_root/tests/app_fixture.hpp"
#include "base/testing/run_process.hpp"
#include "theme/theme_mode.hpp"
#include "ui/render/png_writer.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ContextMenu : public testing::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // The arguments go to a temporary file that is then renamed, so opened() can't find the log
    // half written. Each argument gets its own line.
    auto opener = temp.write("bin/xdg-open",
                             "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$VYR_OPENER_LOG.tmp\" && "
                             "mv \"$VYR_OPENER_LOG.tmp\" \"$VYR_OPENER_LOG\"\n");
    ::chmod(opener.c_str(), 0755);
  }

  // A missing element fails the test but returns empty bounds, so the remaining checks still run.
  ui::Bounds bounds(const ui::ElementId& id) {
    auto b = window().bounds_of(id);
    EXPECT_TRUE(b.has_value()) << id.name;
    return b.value_or(ui::Bounds{});
  }
  ui::Point middle(const ui::Bounds& b) { return {b.left() + b.size.width / 2, b.top() + b.size.height / 2}; }
  // A press and release `fraction` of the way along the drawn text `text`.
  void click_text(std::string_view text, ui::MouseButton button, float fraction = 0.5f) {
    idle();  // the frame shows every change made so far
    // The label must equal a whole drawn text, and the first match is taken. The assertion below
    // leaves only this helper, not the calling test.
    auto drawn = std::ranges::find_if(window().drawn_texts(), [&](const ui::DrawnText& t) { return t.text == text; });
    ASSERT_NE(drawn, window().drawn_texts().end()) << text;
    const ui::Bounds& b = drawn->bounds;
    ui::simulate_click(window(), {b.left() + b.size.width * fraction, b.top() + b.size.height / 2}, button, 1, {});
    idle();
  }
  void click_row(std::string_view label) {
    // A row's label is also its element id.
    ui::simulate_click(window(), middle(bounds(std::string(label))), ui::MouseButton::Primary, 1, {});
    idle();
  }
  // The labels of the shown menu's rows, top to bottom.
  std::vector<std::string> row_labels(const std::vector<std::string>& labels) {
    // Labels not on screen are dropped and the rest sorted by their top edge, so the result shows
    // both which rows exist and their order.
    std::vector<std::pair<float, std::string>> rows;
    for (auto label : labels) {
      if (auto b = window().bounds_of(label)) rows.emplace_back(b->top(), label);
    }
    std::ranges::sort(rows);
    std::vector<std::string> out;
    for (auto& [top, label] : rows) out.push_back(label);
    return out;
  }
  // What the stand-in opener was given, once it has run; "" when it did not run by then.
  std::string opened() {
    // Waits in steps of 10 ms, at most 3000 of them or 30 seconds, as the opener runs in another
    // process.
    for (int i = 0; i < 3000 && !fs::exists(temp / "opened"); ++i) std::this_thread::sleep_for(10ms);
    std::string args = fs::exists(temp / "opened") ? testing::read_file(temp / "opened") : "";
    // Removed so that the next call waits for a new run instead of reading this one's log.
    fs::remove(temp / "opened");
    return args;
  }
  // Screenshots in the light and the dark theme: NAME_light.png and NAME_dark.png.
  void shots(const std::string& name) {
    for (auto mode : {theme::ThemeMode::Light, theme::ThemeMode::Dark}) {
      // The theme is set outside the window, hence the redraw before each shot; light is set again
      // after the loop.
      theme::set_theme_mode(mode);
      root().redraw();
      idle();
      auto image = ui::screenshot(app, window());
      ASSERT_TRUE(image.has_value());
      const bool dark = mode == theme::ThemeMode::Dark;
      EXPECT_TRUE(ui::write_png(fs::current_path() / (name + (dark ? "_dark.png" : "_light.png")), *image));
    }
    theme::set_theme_mode(theme::ThemeMode::Light);
    root().redraw();
    idle();
  }

  // As a member this is built after the base's temp, which it needs, and before SetUp runs, so the
  // fixture sets up under these variables.
  testing::ScopedEnv env{{{"PATH", (temp / "bin").native() + ":" + std::getenv("PATH")},
                          {"VYR_OPENER_LOG", (temp / "opened").native()},
                          {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (temp / "no-bus").native()}}};
};

// In the order they must appear: row_labels sorts by position, so comparing with this list checks
// the order too.
const std::vector<std::string> kEditorRows = {"Copy",        "Save", "Code Actions", "Rename Symbol", "Find References",
                                              "Toggle Blame"};
const std::vector<std::string> kExplorerRows = {"Open in Editor", "Open in Default App", "Show in File Manager",
                                                "Copy Path"};

TEST_F(ContextMenu, EditorMenuRowsAtThePointerAndWhatTheyDo) {
  open("a.txt", "alpha beta\n");
  // Columns count from 1 with the end exclusive: 7 to 11 is the four letters of beta.
  root().selections = {Selection{{1, 7}, {1, 11}}};
  root().redraw();
  idle();
  click_text("alpha beta", ui::MouseButton::Secondary, 0.85f);  // on "beta"
  ASSERT_TRUE(root().context_menu);
  const auto [x, y] = *root().context_menu_position;
  EXPECT_EQ(bounds("context-menu").origin, (ui::Point{x, y}));
  EXPECT_EQ(bounds("context-menu").size.width, 190);
  EXPECT_EQ(row_labels(kEditorRows), kEditorRows);
  EXPECT_EQ(row_labels(kExplorerRows), std::vector<std::string>{});
  for (auto hint : {"Ctrl+C", "Ctrl+S", "Ctrl+.", "F2", "Shift+F12", "Ctrl+Alt+B"}) {
    EXPECT_TRUE(std::ranges::any_of(window().drawn_texts(), [&](const ui::DrawnText& t) { return t.text == hint; }))
        << hint;
  }
  shots("vyr_editor_context_menu");

  // The press inside the selection kept it, so Copy copies it.
  app.write_clipboard("before");
  click_row("Copy");
  EXPECT_EQ(app.read_clipboard(), "beta");
  EXPECT_FALSE(root().context_menu);

  // Without a selection Copy writes nothing and still closes the menu.
  root().selections.clear();
  // The menu is set by hand, so no right click can touch the cleared selection.
  root().context_menu = EditorContextMenu{};
  root().redraw();
  idle();
  click_row("Copy");
  EXPECT_EQ(app.read_clipboard(), "beta");
  EXPECT_FALSE(root().context_menu);

  struct Case {
    std::string_view row;
    OverlayKind overlay;
  };
  for (const Case& c : {Case{"Code Actions", OverlayKind::CodeActions}, Case{"Rename Symbol", OverlayKind::RenameBox},
                        Case{"Find References", OverlayKind::References}, Case{"Toggle Blame", OverlayKind::None}}) {
    // Drops the overlay the previous row opened, which could otherwise lie over the text to be
    // pressed.
    root().close_overlay();
    click_text("alpha beta", ui::MouseButton::Secondary);
    ASSERT_TRUE(root().context_menu) << c.row;
    const bool blame = root().inline_blame;
    click_row(c.row);
    EXPECT_FALSE(root().context_menu) << c.row;
    EXPECT_EQ(root().overlay_kind(), c.overlay) << c.row;
    // Unequal acts as exclusive or: the flag must flip for Toggle Blame and stay put for the other
    // rows. From false, Toggle Blame expects true and Code Actions false.
    EXPECT_EQ(root().inline_blame, blame != (c.row == "Toggle Blame")) << c.row;
  }

  root().close_overlay();
  type("x");
  // Taken from the buffer because where the x lands depends on the caret the earlier clicks left.
  const std::string edited = root().active_buffer().text();
  ASSERT_NE(edited, "alpha beta\n");
  click_text(root().active_buffer().line_text(0), ui::MouseButton::Secondary);
  click_row("Save");
  EXPECT_EQ(testing::read_file(temp / "p/a.txt"), edited);
  EXPECT_FALSE(root().context_menu);
}

TEST_F(ContextMenu, ExplorerMenuHandsTheFullPathToTheDesktop) {
  temp.write("p/src/b.txt", "b\n");
  open("a.txt", "a\n");
  root().view_mode = ViewMode::Full;
  root().expanded_folders.insert("src");
  // Marks the explorer for rebuilding, so the file in the newly expanded folder gets a row to
  // press.
  root().explorer_stale = true;
  root().redraw();
  idle();
  click_text("b.txt", ui::MouseButton::Secondary);
  ASSERT_TRUE(root().context_menu);
  ASSERT_TRUE(std::holds_alternative<ExplorerContextMenu>(*root().context_menu));
  EXPECT_EQ(std::get<ExplorerContextMenu>(*root().context_menu).path, "src/b.txt");
  EXPECT_EQ(row_labels(kExplorerRows), kExplorerRows);
  shots("vyr_explorer_context_menu");

  const fs::path full = temp / "p/src/b.txt";
  // A chosen row closes the menu, so it is opened again for the next one.
  const auto reopen = [&] {
    root().open_explorer_menu("src/b.txt", {300, 200});
    idle();
  };
  click_row("Open in Default App");
  // Equality with one line also shows that the opener got a single argument.
  EXPECT_EQ(opened(), full.native() + "\n");
  reopen();
  // No session bus answers here: the folder holding the file opens.
  click_row("Show in File Manager");
  EXPECT_EQ(opened(), (temp / "p/src").native() + "\n");
  reopen();
  click_row("Copy Path");
  EXPECT_EQ(app.read_clipboard(), full.native());
  reopen();
  click_row("Open in Editor");
  EXPECT_EQ(root().active_path(), "src/b.txt");
  EXPECT_FALSE(root().context_menu);

  // A path that is already absolute must be copied unchanged, not put below the project folder.
  root().open_explorer_menu("/elsewhere/c.txt", {300, 200});
  idle();
  click_row("Copy Path");
  EXPECT_EQ(app.read_clipboard(), "/elsewhere/c.txt");
}

TEST_F(ContextMenu, ARightClickElsewhereMovesTheMenuThere) {
  temp.write("p/src/b.txt", "b\n");
  open("a.txt", "alpha\nbeta\n");
  root().view_mode = ViewMode::Full;
  root().expanded_folders.insert("src");
  root().explorer_stale = true;
  root().redraw();
  idle();
  // Pressed near the end of alpha so that the card, whose corner sits at the pointer, leaves the
  // start of beta on the line below uncovered.
  click_text("alpha", ui::MouseButton::Secondary, 0.9f);
  ASSERT_TRUE(root().context_menu);
  const auto first = *root().context_menu_position;
  click_text("beta", ui::MouseButton::Secondary, 0.1f);  // left of the card
  ASSERT_TRUE(root().context_menu);
  EXPECT_TRUE(std::holds_alternative<EditorContextMenu>(*root().context_menu));
  EXPECT_NE(*root().context_menu_position, first);
  EXPECT_EQ(cursor().first, 2u);
  EXPECT_EQ(bounds("context-menu").origin,
            (ui::Point{root().context_menu_position->first, root().context_menu_position->second}));
  // One menu slot serves both areas, so this press replaces the editor's menu with the explorer's.
  click_text("b.txt", ui::MouseButton::Secondary);
  ASSERT_TRUE(root().context_menu);
  ASSERT_TRUE(std::holds_alternative<ExplorerContextMenu>(*root().context_menu));
  EXPECT_EQ(std::get<ExplorerContextMenu>(*root().context_menu).path, "src/b.txt");
}

TEST_F(ContextMenu, APressOutsideTheCardOrEscapeOnlyClosesTheMenu) {
  open("a.txt", "alpha\n");
  const auto cursor_before = cursor();
  root().context_menu = EditorContextMenu{};
  root().context_menu_position = std::pair{2000.0f, 2000.0f};  // drawn partly outside the window
  root().show_palette();
  idle();
  EXPECT_EQ(root().overlay_kind(), OverlayKind::CommandPalette);  // an overlay leaves the menu in place
  ASSERT_TRUE(root().context_menu);
  ui::simulate_click(window(), {5, 5}, ui::MouseButton::Primary, 1, {});
  idle();
  EXPECT_FALSE(root().context_menu);
  EXPECT_EQ(root().overlay_kind(), OverlayKind::CommandPalette) << "the press reached nothing below";

  root().context_menu = EditorContextMenu{};
  // Escape goes to the menu first even though the palette is open too.
  press("escape");
  EXPECT_FALSE(root().context_menu);
  EXPECT_EQ(root().overlay_kind(), OverlayKind::CommandPalette) << "escape closes only the menu";
  EXPECT_EQ(cursor(), cursor_before);
}

}  // namespace
}  // namespace vyr
