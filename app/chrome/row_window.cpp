#include "chrome/row_window.hpp"

#include <algorithm>

namespace vyr {

RowWindow rows_in_view(const ui::ScrollHandle& scroll, const UniformRows& rows, size_t margin) {
  const float height = rows.view_bound;
  const float content = rows.padding * 2 + rows.row_height * static_cast<float>(rows.count);
  // Clamped as the list will clamp it (or less, the bound being the larger height), so a shrink
  // near the end builds the rows it shows.
  const float offset = std::clamp(-scroll.offset().y, 0.0f, std::max(content - height, 0.0f));
  auto row_at = [&](float y) { return static_cast<size_t>(std::max(y - rows.padding, 0.0f) / rows.row_height); };
  size_t first = row_at(offset);
  size_t end = row_at(offset + height) + 1;
  first = first > margin ? first - margin : 0;
  end = std::min(end + margin, rows.count);
  return {std::min(first, end), end};
}

ui::Div row_spacer(size_t rows, float row_height) {
  return std::move(ui::div().flex_none().h(row_height * static_cast<float>(rows)));
}

}  // namespace vyr
