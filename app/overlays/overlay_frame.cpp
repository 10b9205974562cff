/*
 * Joins the window-independent overlay parts to the application root: it supplies the root's
 * query, scroll handle and close action to the backdrop, card and query row. List overlays hand in
 * a frame and a body, whose rows become the middle of framed_card, optionally replaced by a status
 * line when there are none. Presses reach the root through on_root, which also redraws.
 */
#include "overlays/overlay_frame.hpp"

#include "app_root/app_root.hpp"
#include "chrome/file_badge.hpp"
#include "theme/palette.hpp"

namespace vyr {
namespace {

// Without a query input on the root an empty one is drawn, which shows the hint text.
LineInput shown_input(const AppRoot& root) { return root.query_input().value_or(LineInput{}); }

ui::Div query_row(AppRoot& root, std::string_view label, std::string right_text) {
  return render_query_input(label, shown_input(root), std::move(right_text),
                            on_root(root, [](AppRoot& self) { self.select_all_query(); }));
}

}  // namespace

Listener on_root(AppRoot& root, RootAction action) {
  // The listener holds the root weakly, so an element that outlives the root neither keeps it
  // alive nor touches it: the press then does nothing. The root must be owned by a shared_ptr, or
  // the weak pointer is empty from the start. While the action runs, `self` keeps the root alive
  // through the redraw, even if the action drops another owner.
  return [weak = root.weak_from_this(), action = std::move(action)] {
    if (auto self = weak.lock()) {
      action(*self);
      self->redraw();
    }
  };
}

ui::AnyElement framed_card(AppRoot& root, const OverlayCanvas& canvas, const CardFrame& frame, std::string right_text,
                           ui::Div middle, std::optional<ui::Div> above) {
  ui::Div body = ui::div();
  body.flex_col();
  if (above) body.child(std::move(*above));
  body.child(query_row(root, frame.label, std::move(right_text)))
      .child(std::move(middle))
      .child(overlay_text(frame.footer_left, frame.footer_right));
  // Only presses beside the card close the overlay, since overlay_card stops those made on it from
  // reaching the backdrop.
  return ui::into_any(overlay_backdrop(overlay_card(std::move(body), frame.width, canvas.height),
                                       on_root(root, [](AppRoot& self) { self.close_overlay(); })));
}

ui::Div results_list(AppRoot& root, const OverlayCanvas& canvas, const ListBody& body) {
  return render_results_list(body.rows, canvas.window, body.selected, root.overlay_scroll, canvas.height);
}

ui::AnyElement list_card(AppRoot& root, const OverlayCanvas& canvas, const CardFrame& frame, ListBody body) {
  std::string right = std::move(body.right_text);
  return framed_card(root, canvas, frame, std::move(right), results_list(root, canvas, body));
}

ui::AnyElement status_list_card(AppRoot& root, const OverlayCanvas& canvas, const CardFrame& frame, ListBody body,
                                const std::string& status) {
  std::string right = std::move(body.right_text);
  // The status depends on the rows alone; the query row and its right text are shown either way.
  ui::Div middle = body.rows.empty() ? status_line(status) : results_list(root, canvas, body);
  return framed_card(root, canvas, frame, std::move(right), std::move(middle));
}

ui::Div status_line(std::string text, float padding_y, float padding_x) {
  ui::Div line = ui::div();
  line.padding_y(padding_y).padding_x(padding_x).text_color(theme::color_muted()).child(std::move(text));
  return line;
}

ui::Div list_row(ui::ElementId id, bool selected, float height, Listener on_press) {
  ui::Div r = ui::div();
  r.id(std::move(id))
      .relative()
      .flex_row()
      .flex_none()
      .items_center()
      .h(height)
      .padding_x(14)
      .gap(10)
      .bg(selected ? theme::color_selected() : theme::color_background())
      .text_color(selected ? theme::color_text() : theme::color_text_secondary())
      .hover([](ui::StyleRefiner& s) { s.bg(theme::color_hover()); });
  // The accent bar is placed absolutely against the row, which is why the row is `relative`; it
  // takes no room, so selecting a row does not shift its content.
  if (selected) r.child(ui::div().absolute().top(2).bottom(2).left(0).w(2).bg(theme::color_accent()));
  // An empty listener is not installed, because on_left_press would call it unchecked.
  if (on_press) on_left_press(r, std::move(on_press));
  return r;
}

ui::Div small_text(std::string text, float size, ui::Hsla color) {
  ui::Div cell = ui::div();
  cell.flex_none().text_size(size).text_color(color).child(std::move(text));
  return cell;
}

ui::Div fixed_cell(float width, ui::Div content) {
  ui::Div cell = ui::div();
  cell.w(width).flex_none().flex_row().items_center().child(std::move(content));
  return cell;
}

ui::Div badge_cell(std::string_view file_name) {
  // The fixed width of 22 lines up the names of all rows, however wide their badge labels are.
  auto [label, colour_class] = file_badge(file_name);
  return fixed_cell(22, small_text(std::string(label), 9.5, theme_color_by_name(colour_class)));
}

}  // namespace vyr
