// Pointer input on the window chrome that needs more than one existing operation.

#include "app_root/app_root.hpp"

namespace vyr {

void AppRoot::toggle_explorer_folder(const std::string& path) {
  if (expanded_folders.erase(path) == 0) expanded_folders.insert(path);
  explorer_stale = true;
  redraw();
}

void AppRoot::open_explorer_menu(std::string path, ui::Point pointer) {
  context_menu = ExplorerContextMenu{std::move(path)};
  context_menu_position = std::pair{pointer.x, pointer.y};
  redraw();
}

}  // namespace vyr
