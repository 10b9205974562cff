#pragma once

#include <cstdint>

namespace vyr::ui {

// Hue, saturation, lightness and alpha, each in 0..1.
struct Hsla {
  float h = 0;
  float s = 0;
  float l = 0;
  float a = 0;
  friend bool operator==(const Hsla&, const Hsla&) = default;
};

// Straight (not premultiplied) 8-bit colour, what the renderer draws with.
struct Rgba8 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;
  friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

Hsla hsla_from_rgb_hex(uint32_t rgb);   // 0xRRGGBB, opaque
Hsla hsla_from_rgba_hex(uint32_t rgba); // 0xRRGGBBAA
Rgba8 to_rgba8(const Hsla& color);

}  // namespace vyr::ui
