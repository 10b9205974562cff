// Cursor clamping and vertical scrolling over display rows of 18 px. Until folds exist every
// line is one display row.

#include <algorithm>
#include <cmath>

#include "app_root/app_root.hpp"

namespace vyr {
namespace {

constexpr float kRowHeight = 18.0f;

uint64_t clamp_one_based(uint64_t value, uint64_t max) { return value == 0 ? 1 : std::min(value, max); }

}  // namespace

std::pair<uint64_t, uint64_t> clamp_position(const Buffer& buffer, uint64_t line, uint64_t column) {
  uint64_t l = clamp_one_based(line, std::max<uint64_t>(buffer.line_count(), 1));
  uint64_t c = clamp_one_based(column, buffer.line_len(l - 1) + 1);
  return {l, c};
}

uint64_t AppRoot::display_row_count() const {
  return active_index < buffers.size() ? std::max<uint64_t>(active_buffer().line_count(), 1) : 1;
}

void AppRoot::clamp_cursor() {
  if (active_index < buffers.size()) {
    std::tie(cursor_line, cursor_column) = clamp_position(active_buffer(), cursor_line, cursor_column);
  }
  clamp_scroll();
}

float AppRoot::max_scroll() const {
  uint64_t rows = display_row_count();
  uint64_t v = std::max<uint64_t>(visible_rows, 1);
  if (rows <= v) return 0.0f;
  uint64_t k = settings.editor.soft_wrap ? rows - 1 : rows - v;
  return std::ceil(static_cast<float>(v) * kRowHeight * 0.1f) + static_cast<float>(k) * kRowHeight;
}

void AppRoot::clamp_scroll() {
  uint64_t rows = display_row_count();
  uint64_t v = std::max<uint64_t>(visible_rows, 1);
  scroll_y = std::min(std::max(scroll_y, 0.0f), max_scroll());
  uint64_t last_first_row = v >= rows ? 0 : (settings.editor.soft_wrap ? rows - 1 : rows - v);
  first_row = std::min(last_first_row, static_cast<uint64_t>(std::floor(scroll_y / kRowHeight)));
}

void AppRoot::scroll_to_cursor() {
  float v = static_cast<float>(std::max<uint64_t>(visible_rows, 1));
  float row = static_cast<float>(cursor_line > 0 ? cursor_line - 1 : 0);
  if (row * kRowHeight < scroll_y) {
    scroll_y = row * kRowHeight;
  } else if ((row + 1) * kRowHeight > scroll_y + v * kRowHeight) {
    scroll_y = (row + 1) * kRowHeight - v * kRowHeight;
  }
  clamp_scroll();
}

void AppRoot::center_on_line(uint64_t line) {
  cursor_line = line;
  cursor_column = 1;
  extra_cursors.clear();
  selections.clear();
  clamp_cursor();
  uint64_t row = cursor_line - 1;
  uint64_t rows = display_row_count();
  uint64_t w = std::max<uint64_t>(std::min(rows, visible_rows), 1);
  uint64_t top = std::min(rows > w ? rows - w : 0, row > w / 2 ? row - w / 2 : 0);
  scroll_y = static_cast<float>(top) * kRowHeight;
  clamp_scroll();
}

}  // namespace vyr
