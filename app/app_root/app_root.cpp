#include "app_root/app_root.hpp"

#include <algorithm>

#include "app_root/workspace_scan.hpp"
#include "base/fatal.hpp"
#include "settings/toml_text.hpp"
#include "theme/fonts.hpp"
#include "base/utf8.hpp"

namespace vyr {

AppRoot::AppRoot(ui::App& app, ui::Window& window, std::filesystem::path root_path, SharedSettings process_settings)
    : focus_handle(window.focus_handle()), app_(app), window_id_(window.id()) {
  // Menus, tooltips and prompts are drawn outside the root view's element tree: they get the
  // editor's font from the window.
  window.set_base_text_style({.family = std::string(theme::kUiFontFamily), .fallbacks = *theme::ui_font_fallbacks()});
  workspace = root_only_scan(root_path);
  git_status_loading = !is_protected_folder(root_path);  // a protected root is never read
  root = std::move(root_path);
  if (!process_settings) fatal("a window was opened without the settings");
  inline_blame = process_settings->editor.inline_blame;
  settings = std::move(process_settings);
}

std::string_view AppRoot::active_path() const {
  if (active_index >= tabs.size()) return {};
  return tabs[active_index].path;
}

std::string_view AppRoot::active_path_label() const {
  if (active_index >= tabs.size()) return {};
  const Tab& tab = tabs[active_index];
  return tab.path == kWelcomeKey ? std::string_view(tab.title) : std::string_view(tab.path);
}

const Buffer& AppRoot::active_buffer() const {
  if (active_index >= buffers.size()) fatal("active buffer index out of range");
  return buffers[active_index];
}

Buffer& AppRoot::active_buffer_mut() {
  if (active_index >= buffers.size()) fatal("active buffer index out of range");
  return buffers[active_index];
}

void AppRoot::redraw() const {
  if (auto w = window()) w->refresh();
}

void AppRoot::close_window() {
  // Deferred: the window may be in the middle of dispatching the event that closes it.
  app_.post([&app = app_, id = window_id_] {
    app.close_window(id);
    if (app.windows().empty()) app.quit();
  });
}

void AppRoot::request_window_close() {
  if (std::ranges::none_of(buffers, &Buffer::dirty)) {
    close_window();
    return;
  }
  request_guarded_action(CloseWindowAction{});
}

}  // namespace vyr
