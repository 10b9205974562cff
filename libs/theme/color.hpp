#pragma once

#include <cstdint>

namespace vyr::theme {

// Hue, saturation, lightness and alpha, each in 0..1. The theme knows nothing of the UI
// library; the app converts this into the UI's own colour type field by field.
struct Hsla {
  float h = 0;
  float s = 0;
  float l = 0;
  float a = 0;
  friend bool operator==(const Hsla&, const Hsla&) = default;
};

Hsla hsla_from_rgb(uint32_t rgb);    // 0xRRGGBB, opaque
Hsla hsla_from_rgba(uint32_t rgba);  // 0xRRGGBBAA

// Picks the light or the dark constant by `dark` and converts it.
Hsla rgb_for_theme(bool dark, uint32_t light_rgb, uint32_t dark_rgb);
Hsla rgba_for_theme(bool dark, uint32_t light_rgba, uint32_t dark_rgba);

}  // namespace vyr::theme
