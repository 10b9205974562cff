/*
 * Converts a hue, saturation, lightness and alpha colour to 8-bit channels by reading one
 * piecewise curve three times, a third of a turn apart for red, green and blue.
 */
#include "ui/color.hpp"

#include <algorithm>
#include <cmath>

namespace vyr::ui {
namespace {

float hue_to_rgb(float p, float q, float t) {
  // The caller's shift of a third keeps t between -1/3 and 4/3, so a single correction is enough.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0f / 6) return p + (q - p) * 6 * t;
  if (t < 1.0f / 2) return q;
  if (t < 2.0f / 3) return p + (q - p) * (2.0f / 3 - t) * 6;
  return p;
}

uint8_t to_byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

Rgba8 to_rgba8(const Hsla& c) {
  // Wraps the hue into one turn: -0.25 becomes 0.75, and 1 becomes 0.
  float h = c.h - std::floor(c.h);
  float s = std::clamp(c.s, 0.0f, 1.0f), l = std::clamp(c.l, 0.0f, 1.0f);
  if (s == 0) return {to_byte(l), to_byte(l), to_byte(l), to_byte(c.a)};
  // Hue 0, saturation 1, lightness 0.5 gives q = 1 and p = 0: red reads the curve at 1/3 and gets
  // 255, while green and blue get 0.
  float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
  float p = 2 * l - q;
  return {to_byte(hue_to_rgb(p, q, h + 1.0f / 3)), to_byte(hue_to_rgb(p, q, h)),
          to_byte(hue_to_rgb(p, q, h - 1.0f / 3)), to_byte(c.a)};
}

}  // namespace vyr::ui
