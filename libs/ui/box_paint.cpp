/*
 * Draws a box through the window's paint calls, growing each shadow by its spread on all four
 * sides and merging background and border into one quad, skipped when the style has neither.
 */
#include "ui/box_paint.hpp"

#include "ui/window.hpp"

namespace vyr::ui {

void paint_box(const Style& s, Bounds b, Window& window) {
  for (const auto& sh : s.shadows) {
    // A spread of 4 turns a box 100 wide into a shadow 108 wide.
    Bounds cast{{b.left() + sh.offset.x - sh.spread, b.top() + sh.offset.y - sh.spread},
                {b.size.width + 2 * sh.spread, b.size.height + 2 * sh.spread}};
    window.paint_shadow({cast, {}, s.radii, sh.color, sh.blur});
  }
  const auto& border = s.layout.border;
  bool has_border = border.top > 0 || border.right > 0 || border.bottom > 0 || border.left > 0;
  if (s.background || has_border) {
    window.paint_quad({b, {}, s.background.value_or(Fill{Hsla{}}), border, s.border_color, s.radii});
  }
}

}  // namespace vyr::ui
