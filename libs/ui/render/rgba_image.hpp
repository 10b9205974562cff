/*
 * Keeps an image as one flat vector in which pixel (x, y) sits at index y * width + x.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "ui/color.hpp"

namespace vyr::ui {

// Straight-alpha RGBA pixels, rows top to bottom without padding.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<Rgba8> pixels;

  RgbaImage() = default;
  RgbaImage(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h)) {}
  // x must lie in [0, width) and y in [0, height); in an image 7 wide, (2, 1) is index 9.
  Rgba8& at(int x, int y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
  const Rgba8& at(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

}  // namespace vyr::ui
