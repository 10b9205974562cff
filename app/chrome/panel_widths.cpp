/*
 * Shares out what the window width leaves after a fixed reserve, with an upper limit on each
 * share.
 */
#include "chrome/panel_widths.hpp"

#include <algorithm>

namespace vyr {

PanelWidths panel_widths(float w) {
  bool wide = w >= 1000.0f;
  // At 1200 px: 350 left, tree 210, right 140.
  float available = std::max(w - (wide ? 850.0f : 480.0f), 0.0f);
  return {.tree = std::min(0.6f * available, 320.0f),
          .right = std::min(0.4f * available, 180.0f),
          .third = std::clamp(0.28f * w, 100.0f, 220.0f),
          .wide = wide};
}

}  // namespace vyr
