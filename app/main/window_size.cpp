/*
 * Each side of the settings' size is clamped on its own, and the upper bound is lifted to at least
 * the minimum, so std::clamp never gets crossed bounds.
 */
#include "main/window_size.hpp"

#include <algorithm>

namespace vyr {
namespace {

float fit(float wanted, float minimum, float available) {
  return std::clamp(wanted, minimum, std::max(minimum, available));
}

}  // namespace

ui::Size window_size_for(const WindowSettings& settings, std::optional<ui::Size> usable_display) {
  ui::Size room = usable_display.value_or(ui::Size{kMaxUnknownDisplaySide, kMaxUnknownDisplaySide});
  return {fit(settings.width, kMinWindowWidth, room.width), fit(settings.height, kMinWindowHeight, room.height)};
}

}  // namespace vyr
