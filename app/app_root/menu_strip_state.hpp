#pragma once

#include <memory>

#include "ui/menu_bar.hpp"

namespace vyr {

// The application menus' strip. It lies over the window header instead of above it, so the
// layout below keeps its place; it shows while the pointer is over the header or a menu is open.
struct MenuStripState {
  std::shared_ptr<ui::MenuBarState> menu_bar = std::make_shared<ui::MenuBarState>();
  bool header_hovered = false;
};

}  // namespace vyr
