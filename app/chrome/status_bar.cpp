/*
 * Builds the bar from left to right out of bordered segments, reading everything from one
 * StatusBarInput. render_status_bar settles the widths first, because blame details take room from
 * the path and the git side, and then adds the segments in the order they are shown. A growing
 * spacer in the middle pushes the later ones to the right edge. Clicks hold the app root by weak
 * pointer, so a bar does not keep it alive.
 */
#include "chrome/status_bar.hpp"

#include <string>

#include "actions.hpp"
#include "app_root/app_root.hpp"
#include "app_root/command_table.hpp"
#include "chrome/blame_text.hpp"
#include "chrome/file_badge.hpp"
#include "chrome/full_text.hpp"
#include "chrome/panel_widths.hpp"
#include "chrome/path_text.hpp"
#include "chrome/segments.hpp"
#include "theme/color.hpp"
#include "theme/palette.hpp"
#include "theme/theme_mode.hpp"

namespace vyr {
namespace {

using Style = StatusSegmentStyle;

// Takes chained builders too: the element is consumed either way.
template <ui::IntoElement E>
ui::Div segment(E&& element, Style style) {
  // status_segment takes a type-erased element, so the conversion is done here once for all the
  // callers.
  return status_segment(ui::into_any(std::forward<E>(element)), style);
}

ui::Div path_segment(const StatusBarInput& input, float width) {
  ui::Div path = ui::div();
  path.id("status-path")
      .flex_row()
      .items_center()
      .w(width)
      .gap(4)
      .overflow_hidden()
      .child(ui::div().shrink(1).min_w(0).overflow_hidden().text_ellipsis().child(single_line(input.active_path)));
  // The dot is a sibling of the path text and does not shrink, so a long path loses its own end
  // and not the dot.
  if (input.dirty) path.child(colored("●", theme::color_accent()).flex_none());
  return segment(std::move(path), Style::Plain);
}

ui::Div blame_item(const StatusBarInput& input, bool details, float details_width) {
  ui::Div item = ui::div();
  item.id("status-bar-git-blame")
      .flex_row()
      .flex_none()
      .hover([hover = theme::color_hover()](ui::StyleRefiner& s) { s.bg(hover); })
      .on_click([root = input.root](const ui::ClickEvent&, ui::Window&, ui::App&) {
        // lock() gives null once the app root is gone, and the click then does nothing.
        if (auto self = root.lock()) run_command(*self, actions::ToggleInlineBlame::kName);
      });
  // details must be true only when cursor_blame is set, as it is dereferenced here without a test;
  // render_status_bar sees to that.
  if (details) {
    ui::Div text = ui::div();
    text.id("status-blame-details")
        .max_w(details_width)
        .overflow_hidden()
        .text_ellipsis()
        .tooltip(full_text_tooltip(format_blame_details(*input.cursor_blame)))
        .child(blame_summary(*input.cursor_blame));
    return std::move(item.child(segment(std::move(text), Style::Accent)));
  }
  if (input.inline_blame) return std::move(item.child(segment(status_text("blame on"), Style::Accent)));
  return std::move(item.child(segment(status_text("blame off"), Style::Muted)));
}

// The branch view is copied into a string, so the finished div does not depend on the caller's
// buffer.
ui::Div git_summary(const StatusBarInput& input) {
  ui::Div row = ui::div();
  row.flex_row()
      .gap(6)
      .child(std::string(input.branch))
      .child(colored("+" + std::to_string(input.added), theme::color_green()))
      .child(colored("−" + std::to_string(input.removed), theme::color_red()));
  // No value leaves the arrows out, while a pair of zeros still shows as "↑0 ↓0".
  if (input.ahead_behind) {
    auto [ahead, behind] = *input.ahead_behind;
    row.child(colored("↑" + std::to_string(ahead) + " ↓" + std::to_string(behind), theme::color_muted()));
  }
  return std::move(ui::div()
                       .id("status-bar-git-summary")
                       .flex_row()
                       .flex_none()
                       .hover([hover = theme::color_hover()](ui::StyleRefiner& s) { s.bg(hover); })
                       .on_click([root = input.root](const ui::ClickEvent&, ui::Window&, ui::App&) {
                         if (auto self = root.lock()) run_command(*self, actions::ShowBranches::kName);
                       })
                       .child(segment(std::move(row), Style::Plain)));
}

ui::Div diagnostics_segment(uint64_t count) {
  // The count carries no severity, so anything above zero is yellow, never red.
  ui::Hsla dot = count == 0 ? theme::color_green() : theme::color_yellow();
  return segment(ui::div().flex_row().gap(4).child(colored("●", dot)).child(std::to_string(count) + " diagnostics"),
                 Style::Plain);
}

ui::Div status_bar_frame() {
  bool dark = theme::theme_is_dark();
  ui::Div bar = ui::div();
  bar.id("status-bar")
      .flex_row()
      .items_center()
      .flex_none()
      .w_full()
      .h(22)
      .border_top(0.5f)
      .border_color(theme::color_border())
      .rounded_corners({.top_left = 0, .top_right = 0, .bottom_right = 10, .bottom_left = 10})
      .bg_gradient(theme::rgb_for_theme(dark, 0xF0E8CF, 0x221E18), theme::rgb_for_theme(dark, 0xE9E0BD, 0x1C1813))
      .text_size(10.5f)
      .text_color(theme::color_text_secondary());
  return bar;
}

}  // namespace

ui::Div render_status_bar(const StatusBarInput& input) {
  PanelWidths widths = panel_widths(input.window_width);
  // With inline blame on but no blame for the cursor's line, the item falls back to the "blame on"
  // label.
  bool details = input.inline_blame && input.cursor_blame != nullptr;
  // Must come before the halving below. At 1200 px the budgets are 210 and 140, so the details may
  // take 350 / 2 + 60 = 235 px, of which the two halves give up 175.
  float details_width = (widths.tree + widths.right) / 2 + 60;
  if (details) {
    widths.tree /= 2;
    widths.right /= 2;
  }
  ui::Div bar = status_bar_frame();
  // The badge sits in the window's rounded bottom-left corner.
  bar.child(segment(status_text("NOR"), Style::Badge)
                .rounded_corners({.top_left = 0, .top_right = 0, .bottom_right = 0, .bottom_left = 10}))
      .child(path_segment(input, widths.tree));
  if (widths.wide) {
    bar.child(segment(status_text(std::string(language_label(input.language))), Style::Plain))
        .child(segment(status_text("utf-8 · LF"), Style::Muted));
  }
  // Added even without a notice, since it is what holds the later segments at the right edge. Its
  // minimum width of 0 lets a long notice shrink instead of pushing them out.
  ui::Div spacer = ui::div();
  spacer.grow(1).shrink(1).min_w(0);
  if (!input.notice.empty()) {
    spacer.id("status-notice").padding_x(8).text_ellipsis().text_color(theme::color_text()).child(std::string(input.notice));
  }
  bar.child(std::move(spacer));
  if (widths.wide) bar.child(segment(status_text(std::to_string(input.line_count) + " lines"), Style::Muted));
  // A narrow window drops the on/off label but keeps the details.
  if (widths.wide || details) bar.child(blame_item(input, details, details_width));
  // The right budget is only a switch here and does not limit the summary's width. It is 0 in
  // windows of 480 px or less.
  if (!input.branch.empty() && widths.right > 0) bar.child(git_summary(input));
  bar.child(diagnostics_segment(input.diagnostic_count))
      .child(segment(
          status_text("Ln " + std::to_string(input.cursor_line) + ", Col " + std::to_string(input.cursor_column)),
          Style::Plain));
  return bar;
}

}  // namespace vyr
