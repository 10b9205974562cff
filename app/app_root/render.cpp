// A plain first layout: the tab titles and the visible lines of the active buffer. The full
// root render (chrome, code pane, overlays) replaces it.

#include <string>

#include "app_root/app_root.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "theme_color.hpp"
#include "ui/text_element.hpp"

namespace vyr {
namespace {

ui::Div tab_strip(const AppRoot& root) {
  ui::Div strip = ui::div();
  strip.id("tab-strip").flex_row().gap(12).padding_x(8).h(24).items_center().bg(ui_color(theme::color_chrome()));
  for (size_t i = 0; i < root.tabs.size(); ++i) {
    ui::Div tab = ui::div();
    tab.id(ui::ElementId("tab", i)).padding_x(6).child(root.tabs[i].title);
    if (i == root.active_index) tab.bg(ui_color(theme::color_selected()));
    strip.child(std::move(tab));
  }
  return strip;
}

ui::Div code_lines(const AppRoot& root) {
  ui::Div lines = ui::div();
  lines.id("code-lines").flex_col().grow(1).padding_x(8).overflow_hidden();
  if (root.active_index >= root.buffers.size()) return lines;
  const Buffer& buffer = root.active_buffer();
  uint64_t end = std::min(buffer.line_count(), root.first_row + root.visible_rows);
  for (uint64_t line = root.first_row; line < end; ++line) {
    lines.child(ui::div().id(ui::ElementId("line", line)).h(18).flex_none().child(buffer.line_text(line)));
  }
  return lines;
}

}  // namespace

ui::AnyElement AppRoot::render(ui::Window&, ui::App&) {
  run_guard_step();
  ui::Div frame = ui::div();
  frame.id("app-root")
      .track_focus(focus_handle)
      .flex_col()
      .size_full()
      .bg(ui_color(theme::color_background()))
      .text_color(ui_color(theme::color_text()))
      .font_family(theme::kUiFontFamily)
      .font_fallbacks(*theme::ui_font_fallbacks())
      .text_size(13)
      .child(tab_strip(*this))
      .child(code_lines(*this));
  attach_action_listeners(frame);
  attach_input_listeners(frame);
  return ui::into_any(std::move(frame));
}

}  // namespace vyr
