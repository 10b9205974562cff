#pragma once

#include <cstdint>

#include "app_root/overlay_state.hpp"

namespace vyr {

// Code rows that fit a viewport this high under the chrome of `mode`; 43 when the height is
// not a positive finite number.
uint64_t visible_row_count(float viewport_height, ViewMode mode);

}  // namespace vyr
