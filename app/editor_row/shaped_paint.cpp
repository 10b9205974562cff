/*
 * Paints part of a shaped line by walking its glyphs and the colour runs side by side, handing the
 * window one glyph run per stretch of equal colour.
 */
#include "editor_row/shaped_paint.hpp"

#include <cmath>
#include <cstdint>
#include <utility>

#include "ui/window.hpp"

namespace vyr {

void paint_shaped_line(const ui::ShapedLine& s, std::span<const ui::TextRun> runs, ShapedSpan span, ui::Point pen,
                       ui::Window& window) {
  if (runs.empty()) return;
  float scale = window.scale_factor();
  size_t run = 0, run_end = runs[0].len;
  ui::GlyphRun glyphs;
  for (const ui::ShapedGlyph& g : s.glyphs) {
    if (g.index < span.begin || g.index >= span.end) continue;
    while (run + 1 < runs.size() && g.index + span.text_offset >= run_end) run_end += runs[++run].len;
    const ui::Hsla& color = runs[run].color;
    // A glyph run holds a single colour, so a change of colour paints what was gathered and starts
    // afresh.
    if (!glyphs.glyphs.empty() && !(glyphs.color == color)) {
      window.paint_glyph_run(std::move(glyphs));
      glyphs = ui::GlyphRun{};
    }
    glyphs.color = color;
    float x = pen.x + g.x - span.x_start;
    float device_x = x * scale;
    // Quarter-pixel step: 10.6 gives 2. The mask turns a fraction rounded up to 1.0 back into 0.
    auto subpixel = static_cast<uint8_t>(static_cast<int>((device_x - std::floor(device_x)) * 4) & 3);
    glyphs.glyphs.push_back({ui::GlyphKey{g.font, g.glyph, s.font_size, subpixel}, {x, pen.y + g.y_offset}});
  }
  if (!glyphs.glyphs.empty()) window.paint_glyph_run(std::move(glyphs));
}

}  // namespace vyr
