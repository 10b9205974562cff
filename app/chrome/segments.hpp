#pragma once

#include <cstdint>
#include <string>

#include "ui/div.hpp"

namespace vyr {

enum class StatusSegmentStyle : uint8_t { Badge = 0, Plain = 1, Muted = 2, Accent = 3 };

// `element` as one 22 px status-bar segment in the given look.
ui::Div status_segment(ui::AnyElement element, StatusSegmentStyle style);
ui::Div status_text(std::string text);

// "label ● state"; the dot is green when ok, muted for "missing" and "none", else red.
ui::Div render_status_pill(std::string label, std::string state, bool ok);

// A 22 px panel header: the title in upper case, then `trailing`.
ui::Div section_header(std::string_view title, ui::AnyElement trailing, bool top_border);

// A run of text in one colour, the building block of the chrome's labels.
ui::Div colored(std::string text, ui::Hsla color);

}  // namespace vyr
