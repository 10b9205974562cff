// The root element's action listeners and the handlers that live in them.

#include <algorithm>

#include "app_root/app_root.hpp"
#include "app_root/command_table.hpp"

namespace vyr {

// One listener per built action, in table order; an action that is not built finds none.
ui::Div& AppRoot::attach_action_listeners(ui::Div& root_element) {
  std::weak_ptr<AppRoot> weak = weak_from_this();
  for (const Command& command : command_table()) {
    if (command.action && command.run) command.action->listen(root_element, weak, command.run);
  }
  return root_element;
}

void AppRoot::new_file() {
  overlay = NoOverlay{};
  uint64_t n = 1;
  while (std::ranges::find(tabs, "untitled-" + std::to_string(n), &Tab::path) != tabs.end()) ++n;
  std::string name = "untitled-" + std::to_string(n);
  // Typed text on the welcome page is kept: only a clean welcome page gives way.
  if (tabs.size() == 1 && tabs[0].path == kWelcomeKey && !buffers[0].dirty()) {
    tabs.clear();
    buffers.clear();
  }
  store_tab_view_state();
  tabs.push_back(Tab::make(name, false));
  buffers.push_back(Buffer::from_text(name, ""));
  active_index = tabs.size() - 1;
  cursor_line = 1;
  cursor_column = 1;
  first_row = 0;
  scroll_y = 0.0f;
  extra_cursors.clear();
  selections.clear();
  clamp_cursor();
  scroll_to_cursor();
  if (view_mode == ViewMode::GitDiff) view_mode = ViewMode::Full;
  redraw();
}

void AppRoot::find_in_file() {
  search_scope = std::string(active_path());
  prefill_search_from_selection();
  show_search();
}

void AppRoot::show_workspace_search() {
  search_scope.clear();
  show_search();
}

void AppRoot::close_window_action() {
  if (tabs.empty()) {
    request_window_close();
  } else {
    request_close_tab(active_index);
  }
}

}  // namespace vyr
