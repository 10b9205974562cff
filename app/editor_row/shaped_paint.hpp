#pragma once

// Glyph painting shared by the row's text and its inline blame.

#include <cstddef>
#include <span>

#include "ui/geometry.hpp"
#include "ui/text/text_system.hpp"

namespace vyr::ui {
class Window;
}

namespace vyr {

// The bytes [begin, end) of a shaped line; `x_start` is the x of `begin` within the line. The
// shaped line starts at byte `text_offset` of the text the runs cover.
struct ShapedSpan {
  size_t begin = 0;
  size_t end = 0;
  float x_start = 0;
  size_t text_offset = 0;
};

// Paints the glyphs of `span`, each in the colour of its run, with the span's start at `pen.x`
// and the baseline at `pen.y`.
void paint_shaped_line(const ui::ShapedLine& shaped, std::span<const ui::TextRun> runs, ShapedSpan span, ui::Point pen,
                       ui::Window& window);

}  // namespace vyr
