// Cursor clamping and vertical scrolling over display rows of 18 px; closed folds hide lines,
// so every conversion between lines and rows goes through the hidden ranges.

#include <algorithm>
#include <cmath>

#include "app_root/app_root.hpp"
#include "app_root/display_rows.hpp"

namespace vyr {
namespace {

constexpr float kMinimapRowHeight = 2.4f;
constexpr float kMinimapTopInset = 6.0f;
// Bounds the rows of the minimap: longer files put several lines into one row instead of adding
// rows.
constexpr uint64_t kMinimapRowsLimit = 330;
constexpr float kSmallestLineScale = 1.1920929e-7f;

// Positions start at 1, so 0 is raised to 1 and larger values are cut to max, which callers keep
// at 1 or more.
uint64_t clamp_one_based(uint64_t value, uint64_t max) { return value == 0 ? 1 : std::min(value, max); }

// Stops at 0 where plain unsigned subtraction would wrap to a huge number.
uint64_t sub_floor(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

}  // namespace

uint64_t hidden_lines_before(std::span<const HiddenRange> ranges, uint64_t x) {
  uint64_t hidden = 0;
  for (const HiddenRange& r : ranges) {
    if (r.first >= x) break;
    hidden += std::min(r.last + 1, x) - r.first;
  }
  return hidden;
}

uint64_t display_rows_before(std::span<const HiddenRange> ranges, uint64_t x) {
  return sub_floor(x, hidden_lines_before(ranges, x));
}

uint64_t display_row_of_line(std::span<const HiddenRange> ranges, uint64_t line) {
  auto it = std::find_if(ranges.begin(), ranges.end(),
                         [&](const HiddenRange& r) { return r.first <= line && line <= r.last; });
  uint64_t shown = it == ranges.end() ? line : sub_floor(it->first, 1);
  uint64_t before = it == ranges.end() ? line : it->first;
  return sub_floor(shown, hidden_lines_before(ranges, before));
}

uint64_t line_of_display_row(std::span<const HiddenRange> ranges, uint64_t row, uint64_t line_count) {
  if (line_count == 0) return 0;
  uint64_t target = std::min(row, sub_floor(display_rows_before(ranges, line_count), 1));
  uint64_t after_block = 0;   // first line after the previous hidden block
  uint64_t rows_above = 0;    // display rows above `after_block`
  for (const HiddenRange& r : ranges) {
    uint64_t block_row = rows_above + sub_floor(std::min(line_count, r.first), after_block);
    if (target < block_row) break;
    after_block = std::min(line_count, r.last + 1);
    rows_above = block_row;
  }
  return target + after_block - rows_above;
}

// Allows a margin of a tenth of the view past the end. For 100 rows with 20 visible that is 36 +
// 80 * 18 = 1476 px; with soft wrap the last row may reach the top, so 99 replaces 80.
float max_scroll_offset(uint64_t rows, uint64_t visible, bool soft_wrap) {
  uint64_t v = std::max<uint64_t>(visible, 1);
  if (rows <= v) return 0.0f;
  uint64_t k = soft_wrap ? rows - 1 : rows - v;
  return std::ceil(static_cast<float>(v) * kRowHeight * 0.1f) + static_cast<float>(k) * kRowHeight;
}

// Leaves out the margin that max_scroll_offset adds: 100 rows with 20 visible give 80, or 99 with
// soft wrap.
uint64_t last_first_row(uint64_t rows, uint64_t visible, bool soft_wrap) {
  uint64_t v = std::max<uint64_t>(visible, 1);
  if (v >= rows) return 0;
  return soft_wrap ? rows - 1 : rows - v;
}

// Puts the row in the middle of the view, but not past either end. For 100 rows with 20 visible,
// row 50 starts the view at row 40, row 5 at row 0 and row 98 at row 80.
float centered_offset(uint64_t row, uint64_t rows, uint64_t visible) {
  uint64_t w = std::max<uint64_t>(std::min(rows, visible), 1);
  return static_cast<float>(std::min(sub_floor(rows, w), sub_floor(row, w / 2))) * kRowHeight;
}

// Division rounded up: 330 lines give 1 per row and 331 give 2. An empty file still gives 1, so
// the result can serve as a divisor.
uint64_t minimap_lines_per_row(uint64_t line_count) {
  return std::max<uint64_t>((line_count + kMinimapRowsLimit - 1) / kMinimapRowsLimit, 1);
}

uint64_t minimap_line_at(uint64_t line_count, uint64_t lines_per_row, float y, float top) {
  float per_line = std::max(kMinimapRowHeight / static_cast<float>(std::max<uint64_t>(lines_per_row, 1)),
                            kSmallestLineScale);
  float line = std::floor(std::max(y - top - kMinimapTopInset, 0.0f) / per_line);
  // Far below the minimap the float may exceed any line index; clamp before converting.
  if (!(line < static_cast<float>(line_count))) return line_count - 1;
  return std::min(line_count - 1, static_cast<uint64_t>(line));
}

// The line is clamped first because the column limit depends on it. A column may be one past the
// line's length, which is the cursor position at its end.
std::pair<uint64_t, uint64_t> clamp_position(const Buffer& buffer, uint64_t line, uint64_t column) {
  uint64_t l = clamp_one_based(line, std::max<uint64_t>(buffer.line_count(), 1));
  uint64_t c = clamp_one_based(column, buffer.line_len(l - 1) + 1);
  return {l, c};
}

uint64_t AppRoot::display_row_count() const {
  if (active_index >= buffers.size()) return 1;
  return display_rows_before(hidden_ranges(), active_buffer().line_count());
}

void AppRoot::clamp_cursor() {
  if (active_index < buffers.size()) {
    std::tie(cursor_line, cursor_column) = clamp_position(active_buffer(), cursor_line, cursor_column);
  }
  clamp_scroll();
}

float AppRoot::max_scroll() const {
  return max_scroll_offset(display_row_count(), visible_rows, settings->editor.soft_wrap);
}

// The offset is bounded first, so the row derived from it cannot be negative. The row has a limit
// of its own because the offset may run into the margin below the last row.
void AppRoot::clamp_scroll() {
  uint64_t rows = display_row_count();
  scroll_y = std::min(std::max(scroll_y, 0.0f), max_scroll());
  first_row = std::min(last_first_row(rows, visible_rows, settings->editor.soft_wrap),
                       static_cast<uint64_t>(std::floor(scroll_y / kRowHeight)));
}

// Scrolls by the least amount: a row above the view becomes its first, one below becomes its last,
// and a visible one moves nothing. With 20 rows visible from the top, row 25 gives 26 * 18 - 360 =
// 108 px.
void AppRoot::scroll_to_cursor() {
  float v = static_cast<float>(std::max<uint64_t>(visible_rows, 1));
  float row = static_cast<float>(display_row_of_line(hidden_ranges(), sub_floor(cursor_line, 1)));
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
  uint64_t row = display_row_of_line(hidden_ranges(), cursor_line - 1);
  scroll_y = centered_offset(row, display_row_count(), visible_rows);
  clamp_scroll();
  refresh_outline();
}

// Moves only the view, not the cursor. A point on a folded line centers the row just above the
// fold.
void AppRoot::scroll_to_minimap_y(uint64_t line_count, uint64_t lines_per_row, float y, float top) {
  if (line_count == 0) return;
  uint64_t line = minimap_line_at(line_count, lines_per_row, y, top);
  uint64_t row = display_row_of_line(hidden_ranges(), line);
  scroll_y = centered_offset(row, display_row_count(), visible_rows);
  clamp_scroll();
  redraw();
}

}  // namespace vyr
