#pragma once

// Application menus as data. The platform shows them (a native menu bar, or one drawn in the
// window on Linux) and dispatches the chosen item's action to the active window.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ui/action.hpp"

namespace vyr::ui {

// The platform's own edit commands that an item may also carry.
enum class StandardEditCommand { Undo, Redo, Cut, Copy, Paste, SelectAll };

struct MenuActionItem {
  std::string title;
  std::shared_ptr<const Action> action;
  std::optional<StandardEditCommand> standard_command;
};

struct MenuSeparator {};
struct ServicesSubmenu {};  // the system's Services submenu; empty where the desktop has none

using MenuItem = std::variant<MenuActionItem, MenuSeparator, ServicesSubmenu>;

struct Menu {
  std::string name;
  std::vector<MenuItem> items;
};

inline MenuItem menu_action(std::string title, std::unique_ptr<Action> action,
                            std::optional<StandardEditCommand> standard = std::nullopt) {
  return MenuActionItem{std::move(title), std::move(action), standard};
}

}  // namespace vyr::ui
