#pragma once

#include "syntax/highlight_class.hpp"
#include "ui/color.hpp"
#include "ui/text/font.hpp"

namespace vyr {

// How a highlight class is drawn: palette colour, weight and slant.
struct HighlightLook {
  ui::Hsla color;
  ui::FontWeight weight = ui::FontWeight::Normal;
  bool italic = false;
};

// Reads the process-wide theme mode, so a toggle recolours at the next draw.
HighlightLook highlight_color(HighlightClass class_);

}  // namespace vyr
