// The window's derived state, brought up to date at the start of every render; each piece is
// keyed and rebuilt only when its key changes.

#include "app_root/render_steps.hpp"

#include <cmath>

#include "app_root/app_root.hpp"
#include "chrome/explorer_filter.hpp"

namespace vyr {
namespace {

constexpr float kRowHeight = 18.0f;
constexpr uint64_t kFallbackRows = 43;

}  // namespace

uint64_t visible_row_count(float viewport_height, ViewMode mode) {
  if (!std::isfinite(viewport_height) || viewport_height <= 0) return kFallbackRows;
  float chrome = mode == ViewMode::Minimal ? 116.0f : 102.0f;
  return static_cast<uint64_t>(std::floor(std::max(viewport_height - chrome, kRowHeight) / kRowHeight));
}

void AppRoot::show_pending_save_error(ui::Window& window) {
  if (!save_error) return;
  std::string detail = std::exchange(save_error, std::nullopt).value();
  // Nothing follows the answer; the prompt only reports.
  window.prompt({.level = ui::PromptLevel::Warning,
                 .message = "Save failed",
                 .detail = std::move(detail),
                 .answers = {"OK"},
                 .cancel = 0});
}

void AppRoot::update_visible_rows(float viewport_height) {
  uint64_t rows = visible_row_count(viewport_height, view_mode);
  if (rows == visible_rows) return;
  visible_rows = rows;
  scroll_to_cursor();
}

void AppRoot::refresh_explorer_rows() {
  if (!explorer_stale) return;
  explorer_rows = visible_explorer_rows(workspace, expanded_folders);
  explorer_stale = false;
}

void AppRoot::update_tab_scroll(float window_width) {
  TabScrollKey key{.active_index = active_index,
                   .tab_count = tabs.size(),
                   .window_width = static_cast<uint32_t>(std::max(window_width, 0.0f))};
  if (tab_scroll_key == key) return;
  tab_scroll.scroll_to_item(active_index);
  tab_scroll_key = key;
}

float AppRoot::scroll_remainder() const {
  return std::max(scroll_y - static_cast<float>(first_row) * kRowHeight, 0.0f);
}

}  // namespace vyr
