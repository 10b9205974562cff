// The in-window modal sheet that shows the window's first pending prompt.

#include "ui/app.hpp"
#include "ui/color.hpp"
#include "ui/div.hpp"
#include "ui/text_element.hpp"
#include "ui/window.hpp"

namespace vyr::ui {
namespace {

Hsla level_color(PromptLevel level, const ChromeStyle& style) {
  switch (level) {
    case PromptLevel::Info:
      return style.text;
    case PromptLevel::Warning:
      return style.warning;
    case PromptLevel::Critical:
      return style.critical;
  }
  // Reached only by a value outside the three levels; without a default case, compilers can warn
  // when a new level is not handled.
  return {};
}

// The index must be the answer's position in the request: it tells the buttons' ids apart, and the
// click passes it to answer_prompt. The handlers capture the index and the hover colour by value,
// so they do not depend on the label or style references after this returns.
Div answer_button(const std::string& label, size_t index, bool primary, const ChromeStyle& style) {
  Div b = div();
  b.id(ElementId("prompt-answer", index))
      .padding_x(14)
      .padding_y(5)
      .rounded(5)
      .border(0.5)
      .border_color(style.border)
      .bg(primary ? style.accent : style.button)
      .text_color(primary ? style.on_accent : style.text)
      .cursor(CursorStyle::PointingHand)
      .hover([hover = primary ? style.accent_hover : style.button_hover](StyleRefiner& s) { s.bg(hover); })
      .on_click([index](const ClickEvent&, Window& w, App&) { w.answer_prompt(index); })
      .child(label);
  return b;
}

}  // namespace

AnyElement Window::build_prompt_layer() {
  const PromptRequest* r = current_prompt();
  if (r == nullptr) return nullptr;
  const ChromeStyle& style = chrome_style_;
  Div buttons = div();
  buttons.flex_row().justify_end().gap(8).margin_top(8);
  // Only the button at this index gets the accent colours; an index past the last answer would
  // leave all of them plain.
  const size_t primary = enter_answer(*r);
  for (size_t i = 0; i < r->answers.size(); ++i) buttons.child(answer_button(r->answers[i], i, i == primary, style));

  Div card = div();
  card.id("prompt-sheet")
      .w(360)
      .max_w(pct(90))
      .padding(16)
      .gap(6)
      .rounded(8)
      .bg(style.surface)
      .border(0.5)
      .border_color(style.border)
      .shadow({style.shadow, {0, 12}, 32, 0})
      .text_size(13)
      .text_color(style.text)
      .child(div()
                 .font_weight(FontWeight::Semibold)
                 .text_color(level_color(r->level, style))
                 .text_wrap()
                 .child(r->message));
  if (r->detail) card.child(div().text_size(12).text_wrap().child(*r->detail));
  // Added last so that the answers follow the message and the optional detail, though they were
  // built before the card.
  card.child(std::move(buttons));

  // Taken out of the flow and pinned with zero inset, so the scrim surrounds the card, which the
  // two centring calls hold in the middle.
  Div backdrop = div();
  backdrop.id("prompt-backdrop")
      .absolute()
      .inset(0)
      .size_full()
      .items_center()
      .justify_center()
      .bg(style.scrim)
      .child(std::move(card));
  return into_any(std::move(backdrop));
}

}  // namespace vyr::ui
