#pragma once

// The minimap: one bar per sampled line, the viewport indicator and the cursor marker.

#include <cstdint>
#include <memory>
#include <vector>

#include "app_root/caches_state.hpp"
#include "buffer/buffer.hpp"
#include "ui/div.hpp"

namespace vyr {

class AppRoot;

inline constexpr float kMinimapWidth = 56.0f;

// Every step-th line from 0, step = max(1, ceil(lines / 330)); indent and length in chars.
std::vector<MinimapSample> sample_minimap(const Buffer& buffer);
MinimapSample sample_line(std::string_view line);
// Brings `samples`, taken of version `sampled`, up to date by sampling again only the lines of
// the buffer's last edit, when that edit came right after `sampled` and kept the line count.
// False (samples untouched) when a full sampling is needed.
bool update_minimap_samples(std::vector<MinimapSample>& samples, uint64_t sampled, const Buffer& buffer);

struct MinimapInput {
  std::shared_ptr<const std::vector<MinimapSample>> samples;
  uint64_t step = 1;
  uint64_t line_count = 1;
  uint64_t first_visible_line = 0;
  float scroll_remainder = 0;
  uint64_t visible_row_count = 0;
  uint64_t cursor_line = 1;
};

// Element id "minimap"; a press or a drag on it scrolls `root`'s code pane.
ui::Div render_minimap(const MinimapInput& input, std::weak_ptr<AppRoot> root);

}  // namespace vyr
