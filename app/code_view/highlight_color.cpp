#include "code_view/highlight_color.hpp"

#include "theme/palette.hpp"
#include "theme_color.hpp"

namespace vyr {

HighlightLook highlight_color(HighlightClass class_) {
  switch (class_) {
    case HighlightClass::Plain: return {ui_color(theme::color_text())};
    case HighlightClass::Keyword: return {ui_color(theme::color_accent()), ui::FontWeight::Medium};
    case HighlightClass::String: return {ui_color(theme::color_green())};
    case HighlightClass::Comment: return {ui_color(theme::color_subtle()), ui::FontWeight::Normal, true};
    case HighlightClass::Number: return {ui_color(theme::color_yellow())};
    case HighlightClass::Function: return {ui_color(theme::color_blue())};
    case HighlightClass::Type: return {ui_color(theme::color_purple())};
    case HighlightClass::Macro: return {ui_color(theme::color_accent())};
    case HighlightClass::Attribute: return {ui_color(theme::color_muted())};
    case HighlightClass::Operator: return {ui_color(theme::color_muted())};
    case HighlightClass::Punctuation: return {ui_color(theme::color_text_secondary())};
  }
  return {ui_color(theme::color_text())};
}

}  // namespace vyr
