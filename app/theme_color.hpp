#pragma once

#include "theme/color.hpp"
#include "ui/color.hpp"

namespace vyr {

// A palette colour in the UI library's own type.
inline ui::Hsla ui_color(const theme::Hsla& c) { return {c.h, c.s, c.l, c.a}; }

}  // namespace vyr
