// The root element's action listeners and the handlers that live in them.

#include <algorithm>

#include "actions.hpp"
#include "app_root/app_root.hpp"
#include "main/updater.hpp"

namespace vyr {
namespace {

using namespace actions;

// A listener that runs `handler` on the root view while it still exists.
template <typename A>
void listen(ui::Div& root, const std::weak_ptr<AppRoot>& weak, void (AppRoot::*handler)()) {
  root.on_action<A>([weak, handler](const A&, ui::Window&, ui::App&) {
    if (auto self = weak.lock()) ((*self).*handler)();
  });
}

template <typename A>
void listen_window(ui::Div& root, const std::weak_ptr<AppRoot>& weak, void (*handler)(ui::Window&, ui::App&)) {
  root.on_action<A>([weak, handler](const A&, ui::Window& window, ui::App& app) {
    if (weak.lock()) handler(window, app);
  });
}

}  // namespace

ui::Div& AppRoot::attach_action_listeners(ui::Div& root_element) {
  std::weak_ptr<AppRoot> weak = weak_from_this();
  listen<ShowFuzzy>(root_element, weak, &AppRoot::show_file_finder);
  listen<ShowPalette>(root_element, weak, &AppRoot::show_palette);
  listen<ShowSettings>(root_element, weak, &AppRoot::show_settings);
  listen<ShowSearch>(root_element, weak, &AppRoot::show_workspace_search);
  listen<FindInFile>(root_element, weak, &AppRoot::find_in_file);
  listen<NewFile>(root_element, weak, &AppRoot::new_file);
  listen<OpenFile>(root_element, weak, &AppRoot::prompt_open_file);
  listen<OpenFolder>(root_element, weak, &AppRoot::prompt_open_folder);
  listen<ShowSymbol>(root_element, weak, &AppRoot::show_symbol_finder);
  listen<ShowBranches>(root_element, weak, &AppRoot::show_branches);
  listen<ShowLsp>(root_element, weak, &AppRoot::show_hover_card);
  listen<ShowCodeActions>(root_element, weak, &AppRoot::show_code_actions_overlay);
  listen<ShowReferences>(root_element, weak, &AppRoot::show_references);
  listen<ShowRename>(root_element, weak, &AppRoot::show_rename);
  listen<ToggleSidebar>(root_element, weak, &AppRoot::toggle_sidebar);
  listen<ToggleTheme>(root_element, weak, &AppRoot::toggle_theme);
  listen<CloseWindow>(root_element, weak, &AppRoot::close_window_action);
  listen<Save>(root_element, weak, &AppRoot::save);
  listen<Undo>(root_element, weak, &AppRoot::undo);
  listen<Redo>(root_element, weak, &AppRoot::redo);
  listen<SelectNextOccurrence>(root_element, weak, &AppRoot::select_next_occurrence);
  listen<Copy>(root_element, weak, &AppRoot::copy);
  listen<Cut>(root_element, weak, &AppRoot::cut);
  listen<Paste>(root_element, weak, &AppRoot::paste);
  listen<SelectAll>(root_element, weak, &AppRoot::select_all);
  listen_window<Quit>(root_element, weak, &confirm_quit);
  listen_window<CheckForUpdates>(root_element, weak, &check_for_updates);
  return root_element;
}

void AppRoot::new_file() {
  overlay_kind = OverlayKind::None;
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
