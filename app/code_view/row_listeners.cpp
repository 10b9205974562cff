/*
 * Turns mouse and wheel events on code rows into calls on the app root, which does the actual
 * selecting, dragging, scrolling and reading. Each handler captures the root weakly and locks it
 * per event, so listeners never keep the root alive and do nothing once it is gone.
 */
#include "code_view/row_listeners.hpp"

#include "app_root/app_root.hpp"

namespace vyr {

// The handlers share ownership of `layout`, so it outlives the caller's own pointer and is read
// only when an event arrives.
ui::Div& attach_row_listeners(std::weak_ptr<AppRoot> root, ui::Div& row, uint64_t line_number,
                              std::shared_ptr<const RowLayout> layout) {
  row.on_mouse_down(ui::MouseButton::Primary,
                    [root, line_number, layout](const ui::MouseDownEvent& e, ui::Window&, ui::App&) {
                      auto self = root.lock();
                      if (!self) return;
                      // A double click selects the word the pointer is on, not the one nearest a boundary.
                      uint64_t column = column_at(*layout, e.position.x, e.position.y, e.click_count == 2);
                      // Only a count of exactly 2 picks the char under the pointer; counts of 1 or
                      // 3 use the nearest boundary.
                      self->press_code_row(line_number, column, e.click_count, e.modifiers);
                    });
  row.on_mouse_down(ui::MouseButton::Secondary, [root, line_number, layout](const ui::MouseDownEvent& e, ui::Window&,
                                                                            ui::App&) {
    if (auto self = root.lock()) {
      self->secondary_press_code_row(line_number, column_at(*layout, e.position.x, e.position.y, false), e.position);
    }
  });
  row.on_mouse_move([root, line_number, layout](const ui::MouseMoveEvent& e, ui::Window&, ui::App&) {
    auto self = root.lock();
    // Without a drag anchor a move is plain hovering, dropped before any column is computed.
    if (!self || !self->drag_anchor) return;
    self->drag_over_code_row(line_number, column_at(*layout, e.position.x, e.position.y, false));
  });
  return row;
}

EditorRow& read_more_when_short(std::weak_ptr<AppRoot> root, EditorRow& row) {
  return row.on_short([root](ui::Window& window) {
    if (auto self = root.lock()) self->read_more_of_long_lines(window);
  });
}

ui::Div& attach_wheel_listener(std::weak_ptr<AppRoot> root, ui::Div& pane) {
  return pane.on_scroll_wheel([root](const ui::ScrollWheelEvent& e, ui::Window&, ui::App&) {
    if (auto self = root.lock()) self->scroll_code_pane(e.delta);
  });
}

}  // namespace vyr
