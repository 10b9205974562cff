#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/keymap.hpp"
#include "ui/menu.hpp"

namespace vyr {

struct BindingRow {
  std::string_view keystroke;
  std::string_view action;  // the action's name, "vyr::ShowFuzzy"
};

// The 40 key bindings in installation order.
std::span<const BindingRow> key_binding_table();

// Adds the table to `keymap`, without context, in order.
std::expected<void, std::string> install_key_bindings(ui::Keymap& keymap);

// The seven application menus.
std::vector<ui::Menu> application_menus();

}  // namespace vyr
