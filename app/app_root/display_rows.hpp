#pragma once

// Lines and display rows over the hidden ranges of closed folds, and the scroll limits that
// follow from them. Rows are 18 px everywhere, wrapped or not.

#include <cstdint>
#include <span>

#include "symbols/folds.hpp"

namespace vyr {

inline constexpr float kRowHeight = 18.0f;

// Hidden lines above line index `x`.
uint64_t hidden_lines_before(std::span<const HiddenRange> ranges, uint64_t x);
// x minus the hidden lines above it.
uint64_t display_rows_before(std::span<const HiddenRange> ranges, uint64_t x);
// A hidden line gives the row of its fold's first line.
uint64_t display_row_of_line(std::span<const HiddenRange> ranges, uint64_t line);
// The line shown at `row` of a buffer with `line_count` lines; rows past the end give the last.
uint64_t line_of_display_row(std::span<const HiddenRange> ranges, uint64_t row, uint64_t line_count);

// The largest scroll offset for `rows` display rows with `visible` rows on screen.
float max_scroll_offset(uint64_t rows, uint64_t visible, bool soft_wrap);
// The largest first visible row.
uint64_t last_first_row(uint64_t rows, uint64_t visible, bool soft_wrap);
// The scroll offset that puts `row` in the middle of `visible` rows, as far as the text allows.
float centered_offset(uint64_t row, uint64_t rows, uint64_t visible);

// Buffer lines per minimap row: max(ceil(lines / 330), 1).
uint64_t minimap_lines_per_row(uint64_t line_count);
// The 0-based line under window y on a minimap whose top edge is `top`; needs line_count > 0.
uint64_t minimap_line_at(uint64_t line_count, uint64_t lines_per_row, float y, float top);

}  // namespace vyr
