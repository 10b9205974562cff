#pragma once

// What a frame paints: primitives in paint order (later ones draw over earlier ones),
// each clipped to a rectangle. Built by the element tree's paint phase, drawn by the renderer.

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "ui/color.hpp"
#include "ui/geometry.hpp"
#include "ui/image.hpp"
#include "ui/text/font.hpp"

namespace vyr::ui {

struct LinearGradient {  // vertical: `top` at 0 %, `bottom` at 100 %
  Hsla top;
  Hsla bottom;
  friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

using Fill = std::variant<Hsla, LinearGradient>;

struct Quad {
  Bounds bounds;
  Bounds clip;
  Fill fill;
  Edges<float> border_widths;  // 0.5 px is allowed
  Hsla border_color;
  Corners<float> radii;
};

struct Shadow {
  Bounds bounds;  // the casting box, already moved by the shadow's offset and grown by its spread
  Bounds clip;
  Corners<float> radii;
  Hsla color;
  float blur_radius = 0;
};

struct PositionedGlyph {
  GlyphKey key;     // font, glyph and size; the renderer rasterises it through the text system
  Point origin;     // pen position on the baseline, in logical px
};

struct GlyphRun {
  Bounds clip;
  Hsla color;
  std::vector<PositionedGlyph> glyphs;
};

struct Underline {
  Point origin;  // left end, on the line's centre
  float width = 0;
  float thickness = 1;
  Hsla color;
  bool wavy = false;
  Bounds clip;
};

// An image scaled to fill `bounds`, its corners rounded by `radii`, drawn at `opacity` (0..1).
struct ImageQuad {
  Bounds bounds;
  Bounds clip;
  Corners<float> radii;
  float opacity = 1;
  std::shared_ptr<const Image> image;
};

using Primitive = std::variant<Quad, Shadow, GlyphRun, Underline, ImageQuad>;

struct Scene {
  Size viewport;
  float scale_factor = 1;
  std::vector<Primitive> primitives;

  void clear() { primitives.clear(); }
};

}  // namespace vyr::ui
