/*
 * Lays out the open tabs in a sideways scrolling row and, in wide windows, puts a group of status
 * pills after it. render_tab_strip makes one tab_element per tab, and that element holds a
 * close_slot. Ids, hover groups and click handlers know a tab by its index alone, so a strip fits
 * only the tab list it was built from and has to be built again when that list changes. Clicks
 * hold the app root by weak pointer and do nothing once it is gone.
 */
#include "chrome/tab_strip.hpp"

#include <string>

#include "app_root/app_root.hpp"
#include "chrome/file_badge.hpp"
#include "chrome/full_text.hpp"
#include "chrome/panel_widths.hpp"
#include "chrome/path_text.hpp"
#include "chrome/segments.hpp"
#include "theme/palette.hpp"

namespace vyr {
namespace {

// The slot is a 14 px box that anchors its absolute children, so the dot and the "×" share one
// place and swapping them does not move the title.
ui::Div close_slot(size_t index, bool dirty, bool active, const std::string& group,
                   const std::weak_ptr<AppRoot>& root) {
  ui::Hsla text = theme::color_text();
  ui::Hsla hover = theme::color_hover();
  ui::Div slot = ui::div();
  slot.relative().size(14).flex_none();
  // The dirty dot gives way to "×" while the pointer is over the tab.
  ui::Div close = ui::div();
  close.id(ui::ElementId("close", index))
      .absolute()
      .inset(0)
      .rounded(3)
      .flex_row()
      .items_center()
      .justify_center()
      .text_size(11)
      .text_color(theme::color_muted())
      .hover([=](ui::StyleRefiner& s) { s.bg(hover).text_color(text); })
      .child("×")
      .on_click([root, index](const ui::ClickEvent&, ui::Window& window, ui::App&) {
        // The tab's own click would activate the tab that is closing.
        window.stop_propagation();
        if (auto self = root.lock()) self->request_close_tab(index);
      });
  // A tab without unsaved changes needs no swap: its "×" is visible at all times.
  if (!dirty) return std::move(slot.child(std::move(close)));
  ui::Hsla dot_color = active ? theme::color_accent() : theme::color_muted();
  ui::Hsla transparent{0, 0, 0, 0};
  // The tab carries the same group name, so this runs when the pointer is anywhere over it: the
  // "×" gains its colour as the dot below loses its own.
  close.text_color(transparent).group_hover(group, [=](ui::StyleRefiner& s) { s.text_color(theme::color_muted()); });
  ui::Div dot = ui::div();
  // (14 − 5) / 2 = 4.5 centres the dot in the slot, and a radius of half its size makes it round.
  dot.absolute().top(4.5f).left(4.5f).size(5).rounded(2.5f).bg(dot_color).group_hover(
      group, [=](ui::StyleRefiner& s) { s.bg(transparent); });
  return std::move(slot.child(std::move(dot)).child(std::move(close)));
}

ui::Div tab_element(const Tab& tab, size_t index, bool active, float width, const std::weak_ptr<AppRoot>& root) {
  // The index keeps the groups apart, so hovering one tab does not swap the dots of the others.
  std::string group = "tab-" + std::to_string(index);
  auto [label, colour_class] = file_badge(tab.title);
  ui::Div element = ui::div();
  element.id(ui::ElementId("tab", index))
      .group(group)
      .relative()
      .flex_row()
      .items_center()
      .flex_none()
      .w(width)
      .h(30)
      .padding_left(12)
      .padding_right(14)
      .gap(7)
      .border_right(0.5f)
      .border_bottom(0.5f)
      .border_color(theme::color_border())
      .text_size(11)
      .bg(active ? theme::color_background() : theme::color_surface())
      .text_color(active ? theme::color_text() : theme::color_muted())
      .font_weight(active ? ui::FontWeight::Medium : ui::FontWeight::Normal)
      .hover([hover = theme::color_hover()](ui::StyleRefiner& s) { s.bg(hover); })
      .tooltip(full_text_tooltip(tab.path))
      .child(colored(std::string(label), theme_color_by_name(colour_class)).flex_none())
      .child(ui::div().grow(1).shrink(1).overflow_hidden().text_ellipsis().child(single_line(tab.title)));
  // This mark does not shrink, so in a tab of fixed width its room comes out of the title.
  if (tab.missing_on_disk) element.child(colored("deleted", theme::color_red()).flex_none().text_size(9.5));
  element.child(close_slot(index, tab.dirty, active, group, root))
      .on_click([root, index](const ui::ClickEvent&, ui::Window&, ui::App&) {
        if (auto self = root.lock()) self->activate_tab(index);
      });
  // The line is absolute, so it takes no room in the row and an active tab is laid out like the
  // rest.
  if (active) {
    element.child(ui::div().absolute().left(0).right(0).bottom(0).h(1.5f).bg(theme::color_accent()));
  }
  return element;
}

ui::Div status_pills(const TabStripInput& input) {
  ui::Div pills = ui::div();
  pills.flex_row()
      .items_center()
      .flex_none()
      .padding_x(14)
      .gap(12)
      .text_size(11)
      .border_bottom(0.5f)
      .border_color(theme::color_border())
      .child(render_status_pill("syntax", input.language, true));
  for (const auto& [name, status] : input.servers) {
    // Only Running counts as ok. The other states get their dot colour from the label's text.
    pills.child(render_status_pill(name, std::string(server_status_label(status)), status == ServerStatus::Running));
  }
  // "none" gives a muted dot, so having no server does not look like a failed one.
  if (input.servers.empty()) pills.child(render_status_pill("lsp", "none", false));
  return pills;
}

}  // namespace

// The words also choose colours: render_status_pill looks for "missing" to mute its dot, so
// another word there would turn the dot red.
std::string_view server_status_label(ServerStatus status) {
  switch (status) {
    case ServerStatus::Running:
      return "running";
    case ServerStatus::Missing:
      return "missing";
    case ServerStatus::Failed:
      return "failed";
    case ServerStatus::Exited:
      return "exited";
  }
  // With no default case, compilers can warn about a status left out above; a value outside the
  // enumerators ends here.
  return "failed";
}

ui::Div render_tab_strip(const TabStripInput& input) {
  // The third width, 100 to 220 px, sizes the tabs and is also the scroll step. The two must stay
  // equal, or scrolling would stop inside a tab.
  PanelWidths widths = panel_widths(input.window_width);
  ui::Div tabs = ui::div();
  // Scrolled in whole tabs, so no edge ever shows a sliver of a tab (its lone "×").
  tabs.id("tab-scroll")
      .flex_row()
      .grow(1)
      .shrink(1)
      .min_w(0)
      .h(30)
      .overflow_x_scroll()
      .track_scroll(input.scroll)
      .snap_scroll_x(widths.third);
  // input.tabs must be set, as its default is null. An active_index past the end marks no tab.
  for (size_t i = 0; i < input.tabs->size(); ++i) {
    tabs.child(tab_element((*input.tabs)[i], i, i == input.active_index, widths.third, input.root));
  }
  ui::Div strip = ui::div();
  strip.id("tab-strip")
      .flex_row()
      .flex_none()
      .w_full()
      .h(30)
      .bg(theme::color_surface())
      .border_bottom(0.5f)
      .border_color(theme::color_border())
      .child(std::move(tabs));
  if (widths.wide) strip.child(status_pills(input));
  return strip;
}

}  // namespace vyr
