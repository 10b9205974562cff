/*
 * Builds the framed key chip and the clickable button that puts a label beside it. The click
 * handler holds the root weakly, so a button never keeps the AppRoot alive.
 */
#include "minimal_layout/minimal_button.hpp"

#include "app_root/app_root.hpp"
#include "theme/palette.hpp"

namespace vyr {

ui::Div key_chip(std::string key) {
  return std::move(ui::div()
                       .flex_none()
                       .border(0.5f)
                       .border_color(theme::color_muted())
                       .rounded(2)
                       .padding_y(1)
                       .padding_x(5)
                       .text_size(9.5f)
                       .text_color(theme::color_muted())
                       .child(std::move(key)));
}

ui::Div minimal_button(std::string id, std::string key, std::string label, MinimalOperation operation,
                       std::weak_ptr<AppRoot> root) {
  // The accent is read while building and stored in the hover callback, so a later palette change
  // shows only in a newly built button.
  ui::Div button = ui::div();
  button.id(std::move(id))
      .flex_row()
      .items_center()
      .flex_none()
      .gap(4)
      .text_size(10)
      .text_color(theme::color_muted())
      .hover([accent = theme::color_accent()](ui::StyleRefiner& s) { s.text_color(accent); })
      .child(key_chip(std::move(key)))
      .child(std::move(label));
  button.on_click(
      [operation = std::move(operation), root = std::move(root)](const ui::ClickEvent&, ui::Window&, ui::App&) {
        // Once the root is gone a click does nothing; otherwise `self` holds it until `operation`
        // returns.
        if (auto self = root.lock()) operation(*self);
      });
  return button;
}

}  // namespace vyr
