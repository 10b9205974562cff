#pragma once

// The context menus: the editor's (a secondary press on a code row) and the explorer's (on a
// tree row, for its path). The shown one lives in the window's `context_menu` and is drawn above
// the content and the overlay at the press's position.

#include <filesystem>
#include <string_view>

#include "ui/element.hpp"

namespace vyr {

class AppRoot;

// The explorer menu's path as a full path: one beginning with "/" as it is, any other inside the
// workspace root.
std::filesystem::path context_menu_full_path(const std::filesystem::path& root, std::string_view path);

// The shown menu: a backdrop over the window whose press closes it, and the card of entries.
// Call only while `context_menu` holds a menu.
ui::AnyElement render_context_menu(AppRoot& root);

}  // namespace vyr
