#pragma once

#include <cstdint>

namespace vyr::theme {

// The process-wide light/dark flag every palette lookup reads; one window toggling it
// recolours every window at its next redraw.
enum class ThemeMode : uint8_t { Light = 0, Dark = 1 };

ThemeMode theme_mode();
void set_theme_mode(ThemeMode mode);
bool theme_is_dark();

}  // namespace vyr::theme
