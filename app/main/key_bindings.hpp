#pragma once

// Hands the command table's key bindings and menus to the UI framework.

#include <expected>
#include <string>
#include <vector>

#include "ui/keymap.hpp"
#include "ui/menu.hpp"

namespace vyr {

// Adds the table's bindings to `keymap`, without context, in order.
std::expected<void, std::string> install_key_bindings(ui::Keymap& keymap);

// The seven application menus.
std::vector<ui::Menu> application_menus();

}  // namespace vyr
