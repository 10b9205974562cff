#pragma once

#include <optional>

#include "settings/settings.hpp"
#include "ui/geometry.hpp"

namespace vyr {

// The smallest window the layout is made for; resizing never goes below it.
inline constexpr float kMinWindowWidth = 720.0f;
inline constexpr float kMinWindowHeight = 460.0f;
// Where the desktop does not tell its usable area, no side is made larger than this.
inline constexpr float kMaxUnknownDisplaySide = 16384.0f;

// The size a new window opens at: the settings' size, cut to the display's usable area (what a
// desktop can show; far larger sizes are refused outright) and raised to the minimum size.
ui::Size window_size_for(const WindowSettings& settings, std::optional<ui::Size> usable_display);

}  // namespace vyr
