#pragma once

// The application's menus drawn inside the window, for desktops without a global menu bar:
// a row of menu titles; the open menu drops down over the window as a deferred layer, each item
// with the keys bound to its action, and a chosen item's action goes to App::dispatch_menu_action.

#include <memory>
#include <optional>
#include <string>

#include "ui/element.hpp"
#include "ui/focus.hpp"
#include "ui/keystroke.hpp"

namespace vyr::ui {

class App;
class Window;

// Kept by the view that shows the bar, one per window.
struct MenuBarState {
  std::optional<size_t> open;         // index into App::menus()
  std::optional<size_t> highlighted;  // index into the open menu's items
  std::optional<FocusHandle> focus;   // the drop-down's, made on first use
  std::optional<FocusHandle> focus_before;
  bool opened_by_hover = false;
};

// The row of titles; while a menu is open its drop-down is queued with Window::defer_draw.
// Ids: ("menu", i) for titles, ("menu-item", j) for the open menu's items, "menu-dropdown".
AnyElement menu_bar(const std::shared_ptr<MenuBarState>& state, Window& window, App& app);

// Opens menu `index` with the keys going to its drop-down, as a title press does; for a key
// that opens the menus (F10 on this desktop).
void open_menu(MenuBarState& state, size_t index, Window& window);

}  // namespace vyr::ui
