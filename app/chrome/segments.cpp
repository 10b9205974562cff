/*
 * Makes the small boxes that the chrome's bars are put together from: bordered status segments,
 * coloured runs of text, state pills and panel headers. The builders return a new div that takes
 * over the text or element passed in. Colours are read from the theme while a box is built, so a
 * change of theme shows only in boxes built after it.
 */
#include "chrome/segments.hpp"

#include <unicode/unistr.h>

#include "theme/color.hpp"
#include "theme/palette.hpp"
#include "theme/theme_mode.hpp"

namespace vyr {
namespace {

std::string upper_case(std::string_view text) {
  std::string out;
  // ICU follows the full Unicode case rules of the default locale, so the result can be longer
  // than the title: "ß" becomes "SS".
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toUpper()
      .toUTF8String(out);
  return out;
}

}  // namespace

ui::Div status_segment(ui::AnyElement element, StatusSegmentStyle style) {
  bool dark = theme::theme_is_dark();
  ui::Div segment = ui::div();
  // The fixed height and the ban on wrapping keep a segment to one line.
  segment.flex_row()
      .items_center()
      .h(22)
      .flex_none()
      .text_wrap(false)
      .padding_x(10)
      .border_left(0.5f)
      .border_right(0.5f)
      .border_color(theme::rgba_for_theme(dark, 0x0000000F, 0x00000040));
  // Badge and Accent bring a background of their own; Plain and Muted let the bar show through.
  switch (style) {
    case StatusSegmentStyle::Badge:
      segment.text_color(theme::rgb_for_theme(dark, 0xFFFFFF, 0x181614))
          .bg(theme::color_accent())
          .font_weight(ui::FontWeight::Semibold);
      break;
    case StatusSegmentStyle::Plain:
      segment.text_color(theme::color_text_secondary());
      break;
    case StatusSegmentStyle::Muted:
      segment.text_color(theme::color_muted());
      break;
    case StatusSegmentStyle::Accent:
      segment.text_color(theme::color_accent()).bg(theme::color_accent_bg());
      break;
  }
  segment.child(std::move(element));
  return segment;
}

// Chained calls return a reference to the temporary div, so it is moved out before the statement
// ends.
ui::Div status_text(std::string text) { return std::move(ui::div().child(std::move(text))); }

ui::Div colored(std::string text, ui::Hsla color) {
  return std::move(ui::div().text_color(color).child(std::move(text)));
}

ui::Div render_status_pill(std::string label, std::string state, bool ok) {
  ui::Hsla muted = theme::color_muted();
  // ok is tested first, so the state's words matter only when it is false: "missing" is muted,
  // "failed" is red.
  ui::Hsla dot = ok ? theme::color_green() : state == "missing" || state == "none" ? muted : theme::color_red();
  return std::move(ui::div()
                       .flex_row()
                       .items_center()
                       .gap(4)
                       .child(colored(std::move(label), muted))
                       .child(ui::div()
                                  .flex_row()
                                  .items_center()
                                  .gap(3)
                                  .child(colored("●", dot))
                                  .child(colored(std::move(state), muted))));
}

ui::Div section_header(std::string_view title, ui::AnyElement trailing, bool top_border) {
  ui::Div header = ui::div();
  header.flex_row()
      .items_center()
      .justify_between()
      .flex_none()
      .h(22)
      .padding_x(10)
      .bg(theme::color_highlight())
      .text_size(9.5f)
      .text_color(theme::color_muted())
      .border_color(theme::color_border());
  // Just one edge gets a line, in the border colour set above.
  if (top_border) {
    header.border_top(0.5f);
  } else {
    header.border_bottom(0.5f);
  }
  header.child(upper_case(title)).child(std::move(trailing));
  return header;
}

}  // namespace vyr
