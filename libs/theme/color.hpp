#pragma once

#include <cstdint>

#include "base/hsla.hpp"

namespace vyr::theme {

// Picks the light or the dark constant by `dark` and converts it.
Hsla rgb_for_theme(bool dark, uint32_t light_rgb, uint32_t dark_rgb);
Hsla rgba_for_theme(bool dark, uint32_t light_rgba, uint32_t dark_rgba);

}  // namespace vyr::theme
