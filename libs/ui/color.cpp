#include "ui/color.hpp"

#include <algorithm>
#include <cmath>

namespace vyr::ui {
namespace {

Hsla hsla_from_rgb(float r, float g, float b, float a) {
  float max = std::max({r, g, b}), min = std::min({r, g, b});
  float l = (max + min) / 2;
  float d = max - min;
  if (d == 0) return {0, 0, l, a};
  float s = l > 0.5f ? d / (2 - max - min) : d / (max + min);
  float h;
  if (max == r) {
    h = (g - b) / d + (g < b ? 6 : 0);
  } else if (max == g) {
    h = (b - r) / d + 2;
  } else {
    h = (r - g) / d + 4;
  }
  return {h / 6, s, l, a};
}

float channel(uint32_t value, int shift) { return static_cast<float>((value >> shift) & 0xff) / 255.0f; }

float hue_to_rgb(float p, float q, float t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0f / 6) return p + (q - p) * 6 * t;
  if (t < 1.0f / 2) return q;
  if (t < 2.0f / 3) return p + (q - p) * (2.0f / 3 - t) * 6;
  return p;
}

uint8_t to_byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

Hsla hsla_from_rgb_hex(uint32_t rgb) {
  return hsla_from_rgb(channel(rgb, 16), channel(rgb, 8), channel(rgb, 0), 1);
}

Hsla hsla_from_rgba_hex(uint32_t rgba) {
  return hsla_from_rgb(channel(rgba, 24), channel(rgba, 16), channel(rgba, 8), channel(rgba, 0));
}

Rgba8 to_rgba8(const Hsla& c) {
  float h = c.h - std::floor(c.h);
  float s = std::clamp(c.s, 0.0f, 1.0f), l = std::clamp(c.l, 0.0f, 1.0f);
  if (s == 0) return {to_byte(l), to_byte(l), to_byte(l), to_byte(c.a)};
  float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
  float p = 2 * l - q;
  return {to_byte(hue_to_rgb(p, q, h + 1.0f / 3)), to_byte(hue_to_rgb(p, q, h)),
          to_byte(hue_to_rgb(p, q, h - 1.0f / 3)), to_byte(c.a)};
}

}  // namespace vyr::ui
