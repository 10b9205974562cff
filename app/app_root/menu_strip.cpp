// The application menus inside the window. This desktop has no global menu bar and the header
// rows keep their fixed heights, so the menu titles appear as a strip over the header's empty
// left end: while the pointer is over the header, or after F10, until the open menu closes.

#include "app_root/app_root.hpp"

namespace vyr {
namespace {

// Bottom edge of the header in the last frame: the full layout's or the minimal one's.
float header_bottom(const ui::Window& window) {
  for (const char* id : {"path-header", "minimal-header"}) {
    if (auto bounds = window.bounds_of(id)) return bounds->bottom();
  }
  return 0;
}

}  // namespace

bool AppRoot::menu_strip_shown() const {
  // Under an overlay's backdrop the titles could not be pressed, so hovering shows nothing there.
  return menu_bar->open.has_value() || (header_hovered && overlay_kind() == OverlayKind::None);
}

ui::Div& AppRoot::attach_menu_strip_listeners(ui::Div& root_element) {
  std::weak_ptr<AppRoot> weak = weak_from_this();
  root_element
      .on_mouse_move([weak](const ui::MouseMoveEvent& e, ui::Window& window, ui::App&) {
        auto self = weak.lock();
        if (!self) return;
        bool over = e.position.y >= 0 && e.position.y < header_bottom(window);
        if (std::exchange(self->header_hovered, over) != over) self->redraw();
      })
      .on_key_down([weak](const ui::KeyDownEvent& e, ui::Window& window, ui::App& app) {
        auto self = weak.lock();
        if (!self || e.keystroke.key != "f10" || e.keystroke.modifiers != ui::Modifiers{} || app.menus().empty()) {
          return;
        }
        ui::open_menu(*self->menu_bar, 0, window);
        window.stop_propagation();
      });
  return root_element;
}

std::optional<ui::AnyElement> AppRoot::render_menu_strip(ui::Window& window) {
  if (!menu_strip_shown()) return std::nullopt;
  // A menu opened from the keyboard has no title bounds yet to hang its drop-down from.
  if (menu_bar->open && !window.bounds_of(ui::ElementId("menu", *menu_bar->open))) window.refresh();
  ui::Div strip = ui::div();
  strip.id("menu-strip")
      .absolute()
      .top(2)
      .left(10)
      .rounded(6)
      .overflow_hidden()
      .text_size(12)
      .child(ui::menu_bar(menu_bar, window, app()));
  return ui::into_any(std::move(strip));
}

}  // namespace vyr
