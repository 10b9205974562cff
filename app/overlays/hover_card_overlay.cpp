#include "overlays/hover_card_overlay.hpp"

#include <string>
#include <vector>

#include "actions.hpp"
#include "app_root/app_root.hpp"
#include "app_root/command_table.hpp"
#include "theme/palette.hpp"

namespace vyr {
namespace {

constexpr size_t kShownLines = 12;

// Lines of the hover text: a carriage return before a line feed is dropped, a final line feed
// starts no further line.
std::vector<std::string> hover_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

ui::Div header(const LspPanel& panel) {
  ui::Div row = ui::div();
  row.flex_row()
      .items_center()
      .gap(8)
      .margin_bottom(4)
      .child(ui::div()
                 .text_size(10)
                 .text_color(theme::color_accent())
                 .bg(theme::color_accent_bg())
                 .padding_y(1)
                 .padding_x(5)
                 .rounded(3)
                 .child(panel.hover_loading ? "loading" : "hover"))
      .child(ui::div().font_weight(ui::FontWeight::Medium).text_color(theme::color_purple()).child(panel.hover_title))
      .child(ui::div().grow(1))
      .child(ui::div().text_size(9.5).text_color(theme::color_muted()).child(panel.hover_source));
  return row;
}

ui::Div text_lines(const LspPanel& panel) {
  ui::Div body = ui::div();
  body.flex_col().padding_top(4).text_size(11).text_color(theme::color_text_secondary());
  auto lines = hover_lines(panel.hover_text);
  for (size_t i = 0; i < std::min(lines.size(), kShownLines); ++i) body.child(ui::div().child(std::move(lines[i])));
  if (lines.size() > kShownLines) body.child(ui::div().text_color(theme::color_muted()).child("..."));
  return body;
}

ui::Div footer() {
  ui::Div row = ui::div();
  row.flex_row()
      .padding_top(6)
      .margin_top(6)
      .border_top(0.5)
      .border_color(theme::color_border())
      .gap(16)
      .text_size(10)
      .text_color(theme::color_muted())
      .child(key_hint(actions::ShowLsp::kName) + " refresh hover");
  return row;
}

}  // namespace

ui::AnyElement HoverCardOverlay::render(AppRoot& root, const OverlayCanvas& canvas) const {
  const LspPanel& panel = root.lsp_panel;
  const ui::Point anchor = root.hover_anchor(canvas.window);
  ui::Div card = ui::div();
  card.absolute()
      .left(anchor.x)
      .top(anchor.y)
      .w(360)
      .flex_col()
      .bg(theme::color_background())
      .border(0.5)
      .border_color(theme::color_border())
      .rounded(4)
      .padding_y(8)
      .padding_x(10)
      .text_size(11.5)
      .text_color(theme::color_text_secondary())
      .shadow({hsla_from_rgba(0x2b), {0, 8}, 24, 0})
      .child(header(panel))
      .child(text_lines(panel))
      .child(footer());
  return ui::into_any(std::move(card));
}

}  // namespace vyr
