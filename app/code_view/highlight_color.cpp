/*
 * Maps each highlight class to a palette colour, with a medium weight for keywords and italics for
 * comments; the colours are fetched on every call and nothing is cached here.
 */
#include "code_view/highlight_color.hpp"

#include "theme/palette.hpp"

namespace vyr {

HighlightLook highlight_color(HighlightClass class_) {
  switch (class_) {
    case HighlightClass::Plain:
      return {theme::color_text()};
    case HighlightClass::Keyword:
      return {theme::color_accent(), ui::FontWeight::Medium};
    case HighlightClass::String:
      return {theme::color_green()};
    case HighlightClass::Comment:
      // Normal is spelled out only because italic is the third field of the aggregate.
      return {theme::color_subtle(), ui::FontWeight::Normal, true};
    case HighlightClass::Number:
      return {theme::color_yellow()};
    case HighlightClass::Function:
      return {theme::color_blue()};
    case HighlightClass::Type:
      return {theme::color_purple()};
    case HighlightClass::Macro:
      return {theme::color_accent()};
    case HighlightClass::Attribute:
      return {theme::color_muted()};
    case HighlightClass::Operator:
      return {theme::color_muted()};
    case HighlightClass::Punctuation:
      return {theme::color_text_secondary()};
  }
  // A value outside the enumerators is drawn like plain text.
  return {theme::color_text()};
}

}  // namespace vyr
