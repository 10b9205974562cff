#pragma once

// The rows of a long uniform list that its scrolled view shows: only those are built, the rest of
// the list is two spacers, so its height, and with it the scroll range, is that of every row.

#include <cstddef>

#include "ui/div.hpp"
#include "ui/scroll_handle.hpp"

namespace vyr {

struct RowWindow {
  size_t first = 0;
  size_t end = 0;
};

struct UniformRows {
  size_t count = 0;
  float row_height = 0;
  float padding = 0;      // above the first row and below the last
  float view_bound = 0;   // at least the view's height in this frame: the window's height
};

// A scroll redraws before it is shown, so the rows are built from the offset they are shown at;
// the margin only covers rounding at the edges. The rows are those a view `view_bound` high
// shows: the last frame's height of the view is no guide, since a window that grew draws one
// frame at its new size and no more until something changes.
RowWindow rows_in_view(const ui::ScrollHandle& scroll, const UniformRows& rows, size_t margin = 2);

// The space of `rows` rows that are not built.
ui::Div row_spacer(size_t rows, float row_height);

}  // namespace vyr
