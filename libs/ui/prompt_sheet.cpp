// The in-window modal sheet that shows the window's first pending prompt.

#include "ui/app.hpp"
#include "ui/color.hpp"
#include "ui/div.hpp"
#include "ui/text_element.hpp"
#include "ui/window.hpp"

namespace vyr::ui {
namespace {

Hsla level_color(PromptLevel level) {
  switch (level) {
    case PromptLevel::Info:
      return hsla_from_rgb(0x1f1f1f);
    case PromptLevel::Warning:
      return hsla_from_rgb(0x8a4b00);
    case PromptLevel::Critical:
      return hsla_from_rgb(0xb3261e);
  }
  return {};
}

Div answer_button(const std::string& label, size_t index, bool primary) {
  Hsla accent = hsla_from_rgb(0x2f6fde);
  Div b = div();
  b.id(ElementId("prompt-answer", index))
      .padding_x(14)
      .padding_y(5)
      .rounded(5)
      .border(0.5)
      .border_color(hsla_from_rgba(0x00000033))
      .bg(primary ? accent : hsla_from_rgb(0xffffff))
      .text_color(primary ? hsla_from_rgb(0xffffff) : hsla_from_rgb(0x1f1f1f))
      .cursor(CursorStyle::PointingHand)
      .hover([primary](StyleRefiner& s) { s.bg(primary ? hsla_from_rgb(0x2a62c4) : hsla_from_rgb(0xf0f0f0)); })
      .on_click([index](const ClickEvent&, Window& w, App&) { w.answer_prompt(index); })
      .child(label);
  return b;
}

}  // namespace

AnyElement Window::build_prompt_layer() {
  const PromptRequest* r = current_prompt();
  if (r == nullptr) return nullptr;
  Div buttons = div();
  buttons.flex_row().justify_end().gap(8).margin_top(8);
  const size_t primary = enter_answer(*r);
  for (size_t i = 0; i < r->answers.size(); ++i) buttons.child(answer_button(r->answers[i], i, i == primary));

  Div card = div();
  card.id("prompt-sheet")
      .w(360)
      .max_w(pct(90))
      .padding(16)
      .gap(6)
      .rounded(8)
      .bg(hsla_from_rgb(0xfafafa))
      .border(0.5)
      .border_color(hsla_from_rgba(0x00000040))
      .shadow({hsla_from_rgba(0x00000040), {0, 12}, 32, 0})
      .text_size(13)
      .text_color(hsla_from_rgb(0x1f1f1f))
      .child(div().font_weight(FontWeight::Semibold).text_color(level_color(r->level)).text_wrap().child(r->message));
  if (r->detail) card.child(div().text_size(12).text_wrap().child(*r->detail));
  card.child(std::move(buttons));

  Div backdrop = div();
  backdrop.id("prompt-backdrop")
      .absolute()
      .inset(0)
      .size_full()
      .items_center()
      .justify_center()
      .bg(hsla_from_rgba(0x00000038))
      .child(std::move(card));
  return into_any(std::move(backdrop));
}

}  // namespace vyr::ui
