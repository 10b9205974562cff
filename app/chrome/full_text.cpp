/*
 * Draws a label's whole text in a wrapped box at most 600 px wide, and hands out a builder that
 * makes that box when a tooltip is asked for.
 */
#include "chrome/full_text.hpp"

#include "theme/palette.hpp"

namespace vyr {

ui::AnyElement FullText::render() const {
  return ui::into_any(ui::div()
                          .bg(theme::color_surface())
                          .padding(8)
                          .max_w(600)
                          .text_size(11)
                          .text_color(theme::color_text())
                          .text_wrap()
                          .child(text));
}

ui::TooltipBuilder full_text_tooltip(std::string text) {
  // The closure owns its text, so the caller's string may go.
  return [text = std::move(text)](ui::Window&, ui::App&) { return FullText{text}.render(); };
}

}  // namespace vyr
