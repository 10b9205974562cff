// The window's derived state, brought up to date at the start of every render; each piece is
// keyed and rebuilt only when its key changes.

#include "app_root/render_steps.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "app_root/app_root.hpp"
#include "app_root/display_rows.hpp"
#include "chrome/explorer_filter.hpp"
#include "code_view/code_view.hpp"
#include "editor_row/editor_row.hpp"
#include "minimal_layout/minimal_layout.hpp"
#include "theme/fonts.hpp"
#include "ui/text/text_system.hpp"

namespace vyr {
namespace {

constexpr uint64_t kFallbackRows = 43;
constexpr float kHoverFontSize = 12.0f;
// The first code row's top in the full layout, and the room between the cursor line and the
// hover card.
constexpr float kFirstRowTop = 60.0f;
constexpr float kHoverGap = 24.0f;
// Past this the bound covers any line a buffer can hold.
constexpr uint64_t kMaxLineCharsScale = uint64_t{1} << 40;

// Drawn width of the cursor line's text before the cursor, in the code font.
float cursor_text_width(const AppRoot& root, ui::Window& window) {
  if (root.active_index >= root.buffers.size() || root.cursor_line == 0) return 0;
  const Buffer& buffer = root.active_buffer();
  uint64_t line = std::min(root.cursor_line - 1, buffer.line_count() - 1);
  uint64_t start = buffer.line_start(line);
  uint64_t chars = std::min(root.cursor_column > 0 ? root.cursor_column - 1 : 0, buffer.line_len(line));
  std::string before = buffer.rope().slice(start, start + chars);
  if (before.empty()) return 0;
  ui::TextRun run{.len = before.size(), .font = {.family = theme::kUiFontFamily}, .color = {}, .background = {}};
  return window.text_system().shape_line(before, kHoverFontSize, {&run, 1})->width;
}

}  // namespace

uint64_t visible_row_count(float viewport_height, ViewMode mode) {
  if (!std::isfinite(viewport_height) || viewport_height <= 0) return kFallbackRows;
  float chrome = mode == ViewMode::Minimal ? 116.0f : 102.0f;
  return static_cast<uint64_t>(std::floor(std::max(viewport_height - chrome, kRowHeight) / kRowHeight));
}

void AppRoot::show_pending_save_error(ui::Window& window) {
  // Nothing follows the answer; the prompt only reports.
  const auto report = [&window](std::string message, std::optional<std::string>& error) {
    if (!error) return;
    window.prompt({.level = ui::PromptLevel::Warning,
                   .message = std::move(message),
                   .detail = std::exchange(error, std::nullopt),
                   .answers = {"OK"},
                   .cancel = 0});
  };
  report("Save failed", save_error);
  report("Settings not saved", settings_save_error);
}

void AppRoot::update_visible_rows(float viewport_height) {
  uint64_t rows = visible_row_count(viewport_height, view_mode);
  if (rows == visible_rows) return;
  visible_rows = rows;
  scroll_to_cursor();
}

void AppRoot::update_line_chars_drawn(ui::Window& window, float viewport_width) {
  if (line_chars_path != active_path()) {
    line_chars_path = active_path();
    line_chars_scale = 1;
  }
  float size = view_mode == ViewMode::Minimal ? kMinimalTextSize : kCodeTextSize;
  float cell = window.text_system().metrics(window.text_system().font_id({.family = theme::kUiFontFamily}), size).advance;
  uint64_t chars = drawn_line_chars(viewport_width, visible_rows, settings->editor.soft_wrap, cell);
  line_chars_drawn = chars > std::numeric_limits<uint64_t>::max() / line_chars_scale ? std::numeric_limits<uint64_t>::max()
                                                                                      : chars * line_chars_scale;
  line_chars_drawn_scale = line_chars_scale;
}

void AppRoot::read_more_of_long_lines(ui::Window& window) {
  // Every short row of a frame asks: the scale grows once per frame.
  line_chars_scale = std::max(line_chars_scale, std::min(line_chars_drawn_scale, kMaxLineCharsScale) * 4);
  window.render_again();
}

void AppRoot::refresh_explorer_rows() {
  if (!explorer_stale) return;
  explorer_rows = visible_explorer_rows(workspace.entries, expanded_folders);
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

void AppRoot::refresh_language_caches() {
  refresh_outline();
  ensure_fold_ranges();
}

HoverAnchor AppRoot::hover_anchor(ui::Window& window) const {
  float tree = settings->ui.tree_width;
  float x = std::max(tree + 2 + 42 + 3 + 10 + cursor_text_width(*this, window) + 12, tree + 64);
  // Display rows, not lines: below closed folds the card still hangs under the cursor.
  uint64_t cursor_row = display_row_of_line(hidden_ranges(), cursor_line - 1);
  float rows_down = cursor_row > first_row ? static_cast<float>(cursor_row - first_row) : 0.0f;
  float top = kFirstRowTop + kRowHeight * rows_down - scroll_remainder();
  float height = kRowHeight;
  // A wrapped line is as tall as it was drawn, and so are the wrapped lines above it: the last
  // frame's row of the cursor line says where it is.
  if (auto line = window.bounds_of(ui::ElementId("coderow", cursor_line))) {
    top = line->top();
    height = line->size.height;
  }
  return {x, std::max(top + height + kHoverGap, 76.0f), top - kHoverGap};
}

float AppRoot::scroll_remainder() const {
  return std::max(scroll_y - static_cast<float>(first_row) * kRowHeight, 0.0f);
}

}  // namespace vyr
