#pragma once

#include <cstdint>

#include "base/hsla.hpp"

namespace vyr::ui {

// The shared colour type; the UI library names it as its own.
using vyr::Hsla;
using vyr::hsla_from_rgb;
using vyr::hsla_from_rgba;

// Straight (not premultiplied) 8-bit colour, what the renderer draws with.
struct Rgba8 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;
  friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

Rgba8 to_rgba8(const Hsla& color);

}  // namespace vyr::ui
