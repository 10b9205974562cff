#pragma once

// CPU painting of the anti-aliased shapes the renderer draws as textures. All sizes in device px.

#include "ui/color.hpp"
#include "ui/geometry.hpp"
#include "ui/render/rgba_image.hpp"

namespace vyr::ui {

struct QuadLook {
  Rgba8 fill_top;
  Rgba8 fill_bottom;  // equal to fill_top for a solid fill
  Edges<float> border_widths;
  Rgba8 border_color;
  Corners<float> radii;
};

// A `width` x `height` box: fill, then the border band inside the edge, coverage sampled at pixel centres.
RgbaImage paint_quad(int width, int height, const QuadLook& look);

// The box of `width` x `height` with `radii`, blurred by a Gaussian of `sigma`, centred in an image
// `margin` px larger on every side.
RgbaImage paint_shadow(int width, int height, const Corners<float>& radii, float sigma, int margin, Rgba8 color);

// `source` scaled to `width` x `height` (bilinear, on premultiplied colour so transparent texels add no fringe),
// with everything outside the box of `radii` cut away, anti-aliased.
RgbaImage paint_rounded_image(const RgbaImage& source, int width, int height, const Corners<float>& radii);

// One period of a wavy line `thickness` thick; tiles seamlessly along x. The wave's centre is the image's middle row.
RgbaImage paint_wave(int period, float amplitude, float thickness, Rgba8 color);

}  // namespace vyr::ui
