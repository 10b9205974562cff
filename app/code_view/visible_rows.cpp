// The derived state the code pane draws, rebuilt only when its key changes: highlighted rows
// of the visible range (from the language caches) and the minimap samples.

#include <algorithm>
#include <limits>

#include "app_root/app_root.hpp"
#include "app_root/display_rows.hpp"
#include "minimap/minimap.hpp"

namespace vyr {

std::pair<uint64_t, uint64_t> AppRoot::visible_line_range() const {
  if (active_index >= buffers.size()) return {0, 0};
  std::vector<HiddenRange> ranges = hidden_ranges();
  uint64_t lines = active_buffer().line_count();
  uint64_t total = display_rows_before(ranges, lines);
  if (first_row >= total) return {0, 0};
  // One row more than fits, so a partly shown last row is coloured too.
  uint64_t wanted = visible_rows >= std::numeric_limits<uint64_t>::max() - first_row - 1
                        ? std::numeric_limits<uint64_t>::max()
                        : first_row + visible_rows + 1;
  uint64_t last = std::min(wanted, total);
  return {line_of_display_row(ranges, first_row, lines), line_of_display_row(ranges, last - 1, lines) + 1};
}

void AppRoot::refresh_visible_highlights() {
  if (active_index >= buffers.size()) return;
  auto [first, end] = visible_line_range();
  highlighted_rows(first, end);
}

void AppRoot::refresh_minimap_samples() {
  if (active_index >= buffers.size()) return;
  const Buffer& buffer = active_buffer();
  if (minimap_cache.path == active_path()) {
    if (minimap_cache.version == buffer.version()) return;
    // A keystroke changes a line or two: only their samples are taken again.
    if (update_minimap_samples(minimap_cache.samples, minimap_cache.version, buffer)) {
      minimap_cache.version = buffer.version();
      return;
    }
  }
  minimap_cache = MinimapSummaryCache{std::string(active_path()), buffer.version(), sample_minimap(buffer)};
}

}  // namespace vyr
