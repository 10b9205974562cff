/*
 * Sizes an image through a callback that layout calls, then paints the styled box with the image
 * on top of it, inside border and padding.
 */
#include "ui/img.hpp"

#include <algorithm>

#include "ui/box_paint.hpp"
#include "ui/window.hpp"

namespace vyr::ui {

LayoutId Img::request_layout(Window& window, App&) {
  Size natural = image_ ? image_->natural_size() : Size{};
  // The callback runs later, during layout, so it holds a copy of the natural size and not a
  // reference to this element.
  return window.layout().add_leaf(
      style_.layout, [natural](std::optional<float> width, std::optional<float> height, float) -> Size {
        if (width && height) return {*width, *height};
        // A 200 by 100 image given width 50 gets height 50 * 100 / 200 = 25; the check avoids
        // dividing by zero.
        if (width) return {*width, natural.width > 0 ? *width * natural.height / natural.width : 0};
        if (height) return {natural.height > 0 ? *height * natural.width / natural.height : 0, *height};
        return natural;
      });
}

void Img::prepaint(Bounds bounds, Window& window, App&) {
  if (id_) window.record_bounds(*id_, bounds);
}

void Img::paint(Bounds b, Window& window, App&) {
  paint_box(style_, b, window);
  // Without an image the box is still drawn.
  if (!image_) return;
  const LayoutStyle& l = style_.layout;
  Edges<float> inset{l.border.top + l.padding.top, l.border.right + l.padding.right, l.border.bottom + l.padding.bottom,
                     l.border.left + l.padding.left};
  Bounds content{{b.left() + inset.left, b.top() + inset.top},
                 {b.size.width - inset.left - inset.right, b.size.height - inset.top - inset.bottom}};
  if (content.empty()) return;
  // Each corner shrinks by the wider of the two insets meeting there, as a border's inner edge does.
  auto inner = [](float r, float a, float c) { return std::max(0.0f, r - std::max(a, c)); };
  const Corners<float>& r = style_.radii;
  // A radius of 8 where insets of 2 and 5 meet becomes 3.
  Corners<float> radii{inner(r.top_left, inset.top, inset.left), inner(r.top_right, inset.top, inset.right),
                       inner(r.bottom_right, inset.bottom, inset.right),
                       inner(r.bottom_left, inset.bottom, inset.left)};
  window.paint_image({content, {}, radii, opacity_, image_});
}

}  // namespace vyr::ui
