/*
 * Puts together the title row along the top of the window: the muted folder part, the workspace's
 * name and, if there is one, the current symbol. render_path_header places header_title between
 * two side boxes of equal width, which keeps it centred. attach_window_drag and header_background
 * change the div they are given and return it, so they work on any header and can be chained.
 */
#include "chrome/path_header.hpp"

#include "base/utf8.hpp"
#include "chrome/path_text.hpp"
#include "chrome/segments.hpp"
#include "settings/config_dir.hpp"
#include "theme/palette.hpp"

namespace vyr {
namespace {

std::string root_name(const std::filesystem::path& root) {
  // "/" and a path that ends in "/" have no file name; the whole path then stands in for it.
  std::filesystem::path named = root.has_filename() ? root.filename() : root;
  return single_line(utf8_lossy(named.native()));
}

}  // namespace

ui::Div header_title(const std::filesystem::path& root, const std::string& symbol_name) {
  ui::Hsla muted = theme::color_muted();
  ui::Div title = ui::div();
  title.flex_row()
      .items_center()
      .overflow_hidden()
      .min_w(0)
      // A narrow window shortens the folder part first; the workspace's name stays whole.
      .child(colored(single_line(display_path(root, home_dir())), muted).min_w(0).overflow_hidden().text_ellipsis())
      .child(colored(root_name(root), theme::color_text_secondary()).flex_none());
  // Without a symbol the dot is left out too, so the title never ends in a separator.
  if (!symbol_name.empty()) {
    title.child(colored("·", muted).padding_x(8))
        .child(colored(symbol_name, muted).max_w(180).overflow_hidden().text_ellipsis());
  }
  return title;
}

ui::Div& attach_window_drag(ui::Div& header) {
  return header.on_mouse_down(ui::MouseButton::Primary, [](const ui::MouseDownEvent& e, ui::Window& window, ui::App&) {
    // Only a count of exactly 2 runs the title-bar action; a first or third press starts a move.
    if (e.click_count == 2) {
      window.titlebar_double_click();
    } else {
      window.start_window_move();
    }
  });
}

ui::Div& header_background(ui::Div& header) {
  // The window's own rounded top corners stay visible above the header.
  return header.rounded_corners({.top_left = 10, .top_right = 10, .bottom_right = 0, .bottom_left = 0})
      .border_bottom(0.5f)
      .border_color(theme::color_border())
      .bg_gradient(theme::color_chrome_alt(), theme::color_chrome());
}

ui::Div render_path_header(const std::filesystem::path& root, const std::string& symbol_name) {
  ui::Div header = ui::div();
  header.id("path-header").flex_row().items_center().flex_none().w_full().h(30).padding_x(12);
  attach_window_drag(header);
  // The side boxes give way before the title does, so a narrow window still names its workspace.
  header_background(header)
      .child(ui::div().w(230))
      .child(ui::div()
                 .id("path-header-title")
                 .grow(1)
                 .shrink(0)
                 .max_w(ui::pct(100))
                 .flex_row()
                 .justify_center()
                 .overflow_hidden()
                 .text_size(11.5f)
                 .font_weight(ui::FontWeight::Medium)
                 .child(header_title(root, symbol_name)))
      .child(ui::div().w(230));
  return header;
}

}  // namespace vyr
