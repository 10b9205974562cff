/*
 * Converts packed 8-bit colours to hue, saturation and lightness, splitting them into channels
 * that one shared routine turns into an Hsla.
 */
#include "base/hsla.hpp"

#include <algorithm>
#include <cmath>

namespace vyr {
namespace {

float channel(uint32_t value, int shift) { return static_cast<float>((value >> shift) & 0xFFu) / 255.0f; }

float hue_of(float r, float g, float b, float max, float d) {
  // Greys have no hue; returning 0 also avoids dividing by zero.
  if (d == 0.0f) return 0.0f;
  float sector = 0.0f;
  if (max == r) {
    sector = std::fmod((g - b) / d, 6.0f);
    // fmod keeps the sign: 0xFF00FF gives -1, which wraps to 5 and a hue of 5/6.
    if (sector < 0.0f) sector += 6.0f;
  } else if (max == g) {
    sector = (b - r) / d + 2.0f;
  } else {
    sector = (r - g) / d + 4.0f;
  }
  return sector / 6.0f;
}

Hsla hsla_from_channels(float r, float g, float b, float a) {
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  const float d = max - min;
  const float l = (max + min) / 2.0f;
  float s = 0.0f;
  // Black and white keep saturation 0, as either formula would divide by zero.
  if (l > 0.0f && l < 1.0f) s = l < 0.5f ? d / (2.0f * l) : d / (2.0f - 2.0f * l);
  return Hsla{hue_of(r, g, b, max, d), s, l, a};
}

}  // namespace

Hsla hsla_from_rgb(uint32_t rgb) {
  return hsla_from_channels(channel(rgb, 16), channel(rgb, 8), channel(rgb, 0), 1.0f);
}

Hsla hsla_from_rgba(uint32_t rgba) {
  return hsla_from_channels(channel(rgba, 24), channel(rgba, 16), channel(rgba, 8), channel(rgba, 0));
}

}  // namespace vyr
