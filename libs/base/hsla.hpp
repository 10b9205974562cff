#pragma once

#include <cstdint>

namespace vyr {

// Hue, saturation, lightness and alpha, each in 0..1: the one colour type, shared by the
// theme's palette and the UI library, so neither needs to know the other.
struct Hsla {
  float h = 0;
  float s = 0;
  float l = 0;
  float a = 0;
  friend bool operator==(const Hsla&, const Hsla&) = default;
};

Hsla hsla_from_rgb(uint32_t rgb);    // 0xRRGGBB, opaque
Hsla hsla_from_rgba(uint32_t rgba);  // 0xRRGGBBAA

}  // namespace vyr
