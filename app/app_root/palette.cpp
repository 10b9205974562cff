// Running the palette's commands.

#include "app_root/app_root.hpp"
#include "app_root/command_table.hpp"

namespace vyr {

void AppRoot::run_palette_command(std::string_view command) {
  overlay = NoOverlay{};
  run_command(*this, command);
  redraw();
}

void AppRoot::toggle_minimap() {
  settings->editor.show_minimap = !settings->editor.show_minimap;
  save_settings_change();  // the flip stays even when unsaved
  redraw();
}

}  // namespace vyr
