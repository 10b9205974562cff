/*
 * Neither function reads the current theme mode; the caller passes it in, and only the chosen
 * constant is converted.
 */
#include "theme/color.hpp"

namespace vyr::theme {

Hsla rgb_for_theme(bool dark, uint32_t light_rgb, uint32_t dark_rgb) {
  return hsla_from_rgb(dark ? dark_rgb : light_rgb);
}

Hsla rgba_for_theme(bool dark, uint32_t light_rgba, uint32_t dark_rgba) {
  return hsla_from_rgba(dark ? dark_rgba : light_rgba);
}

}  // namespace vyr::theme
