// The in-window menu bar driven headless: opening, choosing with the pointer and the keys,
// the drop-down drawn over the content, and the key hints beside the items.

#include "ui/menu_bar.hpp"

#include <gtest/gtest.h>

#include "ui/app.hpp"
#include "ui/div.hpp"
#include "ui/platform/headless/headless_platform.hpp"
#include "ui/text/tests/font_files.hpp"

namespace vyr::ui {
namespace {

using Save = SimpleAction<"menu_test::Save">;
using Quit = SimpleAction<"menu_test::Quit">;
using Undo = SimpleAction<"menu_test::Undo">;

// Puts a menu bar above a focusable content area that records what reaches it. Tests compare the
// whole log, so an unexpected extra entry fails them just as a missing one does.
struct MenuView final : View {
  // Held by the view rather than built in render, which makes a new element tree each time; which
  // menu is open has to survive from one render to the next.
  std::shared_ptr<MenuBarState> menus = std::make_shared<MenuBarState>();
  FocusHandle editor;
  std::vector<std::string> log;
  AnyElement render(Window& w, App& app) override {
    Div root = div();
    root.size_full().bg(hsla_from_rgb(0xffffff)).font_family("Geist Mono").text_size(13);
    // The content listens for Save but not for Quit, so one action ends at the focused element and
    // the other has to go on to the global handler.
    root.child(menu_bar(menus, w, app))
        .child(div()
                   .id("content")
                   .grow()
                   .track_focus(editor)
                   .on_action<Save>([this](const Save&, Window&, App&) { log.push_back("save"); })
                   .on_mouse_down(MouseButton::Primary,
                                  [this](const MouseDownEvent&, Window&, App&) { log.push_back("content press"); }));
    return into_any(std::move(root));
  }
};

class MenuBarTest : public ::testing::Test {
 protected:
  // Fonts, key binding and menus are in place before the window opens, so its first frame can
  // already use them. The Quit handler reads `view` when it is called, not when it is registered,
  // so it may be added before the view exists.
  void SetUp() override {
    testing::add_bundled_fonts(app.text_system());
    ASSERT_TRUE(app.keymap().add("cmd-s", std::make_unique<Save>()));
    std::vector<Menu> menus;
    // The separator takes an index of its own: Save is menu-item 0 and Quit is menu-item 2.
    menus.push_back({"File", {menu_action("Save", std::make_unique<Save>()), MenuSeparator{},
                              menu_action("Quit", std::make_unique<Quit>())}});
    menus.push_back({"Edit", {menu_action("Undo", std::make_unique<Undo>(), StandardEditCommand::Undo)}});
    app.set_menus(std::move(menus));
    app.on_global_action(Quit::kTypeId, [this](const Action&, App&) { view->log.push_back("quit"); });
    window = app.open_window({"menus", {480, 320}}, [this](Window& w, App&) {
      view = std::make_shared<MenuView>();
      view->editor = w.focus_handle();
      // Actions chosen from a menu go to the focused element, so without this focus Save would not
      // be logged.
      w.focus(view->editor);
      return view;
    });
    platform.run_until_idle(app);
  }
  // Pending work is run after the input so that the checks that follow see the resulting layout
  // and log, not the previous frame.
  void click(const ElementId& id) {
    simulate_click(*window, center_of(*window, id));
    platform.run_until_idle(app);
  }
  void keys(std::string_view k) {
    simulate_keystrokes(*window, k);
    platform.run_until_idle(app);
  }
  // Matches a whole drawn text, not a part of one: "Ctrl+S" has to be drawn as a single piece.
  bool drawn(std::string_view text) const {
    return std::ranges::any_of(window->drawn_texts(), [&](const DrawnText& t) { return t.text == text; });
  }

  HeadlessPlatform platform;
  App app{platform};
  std::shared_ptr<Window> window;
  std::shared_ptr<MenuView> view;
};

TEST_F(MenuBarTest, ClickedItemDispatchesToTheFocusedElementAndCloses) {
  EXPECT_FALSE(window->bounds_of("menu-dropdown"));
  click(ElementId("menu", 0));
  ASSERT_TRUE(window->bounds_of("menu-dropdown"));
  EXPECT_TRUE(drawn("Ctrl+S")) << "the binding of Save is shown beside it";
  // The drop-down lies over the content, and a press on an item never reaches what is underneath.
  EXPECT_TRUE(window->bounds_of("menu-dropdown")->intersect(*window->bounds_of("content")).size.height > 0);
  click(ElementId("menu-item", 0));
  // A press that leaked through the drop-down would add "content press" and break this comparison.
  EXPECT_EQ(view->log, (std::vector<std::string>{"save"}));
  EXPECT_FALSE(window->bounds_of("menu-dropdown"));
  EXPECT_TRUE(window->is_focused(view->editor)) << "focus returns to where it was";
}

TEST_F(MenuBarTest, ItemWithoutAListenerGoesToTheGlobalHandler) {
  click(ElementId("menu", 0));
  click(ElementId("menu-item", 2));
  EXPECT_EQ(view->log, (std::vector<std::string>{"quit"}));
}

TEST_F(MenuBarTest, KeysMoveOverItemsSkippingSeparatorsAndEscapeCloses) {
  click(ElementId("menu", 0));
  keys("down down");  // Save, then Quit: the separator is skipped
  keys("enter");
  EXPECT_EQ(view->log, (std::vector<std::string>{"quit"}));

  click(ElementId("menu", 0));
  keys("right");
  EXPECT_TRUE(drawn("Undo")) << "right opens the next menu";
  keys("escape");
  EXPECT_FALSE(window->bounds_of("menu-dropdown"));
  // The log still holds "quit" from the first half of the test, so the shortcut adds the second
  // entry.
  keys("cmd-s");
  EXPECT_EQ(view->log, (std::vector<std::string>{"quit", "save"})) << "the editor has the keys again";
}

TEST_F(MenuBarTest, PressOutsideClosesWithoutReachingTheContent) {
  click(ElementId("menu", 1));
  auto content = window->bounds_of("content");
  // A point 5 px in from the content's bottom-right corner; with no menu open, a press here would
  // be logged by the content.
  simulate_click(*window, {content->right() - 5, content->bottom() - 5});
  platform.run_until_idle(app);
  EXPECT_FALSE(window->bounds_of("menu-dropdown"));
  EXPECT_TRUE(view->log.empty());
  click(ElementId("menu", 1));
  click(ElementId("menu", 0));  // another title, through the backdrop, switches menus
  EXPECT_TRUE(drawn("Quit"));
  click(ElementId("menu", 0));  // the open menu's own title closes it
  EXPECT_FALSE(window->bounds_of("menu-dropdown"));
}

}  // namespace
}  // namespace vyr::ui
