#pragma once

// The blame text drawn after the end of a code row: who last changed the line, when and why,
// shortened to the room the row leaves, with the full details in its tooltip.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/geometry.hpp"
#include "ui/text/text_system.hpp"
#include "ui/text_element.hpp"

namespace vyr::ui {
class Window;
}

namespace vyr {

struct RowBlame {
  std::string details;  // the tooltip text
  std::string short_id;
  std::string author;
  std::string age;
  std::string summary;
};

// The first candidate that fits in `available` px as measured by `width`: the full text, the
// summary cut char by char and ended with "…", the text without summary, id and author. Nothing
// when none fits or `available` is not a positive finite number.
std::optional<std::string> inline_blame_text(const RowBlame& blame, float available,
                                             const std::function<float(std::string_view)>& width);

// Runs of `text`, one of the candidates of `blame`, one per field, cut off at the text's end.
std::vector<ui::StyledRun> row_text_runs(const RowBlame& blame, std::string_view text);

// Where the row's last visual line ends, in window px.
struct BlameAnchor {
  float line_end = 0;  // x of the end of the last visual line's text
  float right = 0;     // the row's right edge less its right padding
  float top = 0;       // top of the last visual line
  float line_height = 18;
  ui::FontDesc font;  // the row's font; the blame keeps its family and fallbacks
};

struct PlacedBlame {
  std::string text;
  std::shared_ptr<const ui::ShapedLine> shaped;
  std::vector<ui::TextRun> runs;
  ui::Bounds bounds;
};

// Prepaint step of the row of 1-based `line`: picks the text for the room after the last visual
// line, shapes it, and registers its bounds, hitbox and tooltip. The bounds go under
// "inline-blame-details" and ("inline-blame-details", line); the hitbox takes the second, so
// that each row's tooltip stays its own while the pointer rests on it.
std::optional<PlacedBlame> inline_blame_details(const RowBlame& blame, uint64_t line, const BlameAnchor& anchor,
                                                ui::Window& window);
// Paint step of the row for what `inline_blame_details` placed.
void paint_inline_blame(const PlacedBlame& placed, ui::Window& window);

}  // namespace vyr
