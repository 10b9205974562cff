#include "overlays/hover_card_overlay.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "actions.hpp"
#include "app_root/app_root.hpp"
#include "app_root/command_table.hpp"
#include "base/utf8.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "ui/text/text_system.hpp"

namespace vyr {
namespace {

constexpr size_t kShownRows = 12;
constexpr float kCardWidth = 360;
constexpr float kPaddingX = 10;
constexpr float kPaddingY = 8;
constexpr float kBodySize = 11;
// The card's height besides its text rows: padding, header, footer (text at 1.4 line height).
constexpr float kCardChrome = 2 * kPaddingY + 1 + (10 * 1.4f + 2 + 4) + 4 + (6 + 6 + 0.5f + 10 * 1.4f);
// Room kept free above the status bar and the window's edges.
constexpr float kStatusBarHeight = 22;
constexpr float kMargin = 4;

// Lines of the hover text: a carriage return before a line feed is dropped, a final line feed
// starts no further line.
std::vector<std::string_view> hover_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The rows the card shows: each line broken into rows of at most `row_chars` chars (after the
// last space that fits, else inside a word), at most kShownRows; `more` when some were left out.
struct HoverRows {
  std::vector<std::string> rows;
  bool more = false;
};

HoverRows hover_rows(std::string_view text, size_t row_chars) {
  HoverRows out;
  for (std::string_view line : hover_lines(text)) {
    do {
      if (out.rows.size() == kShownRows) {
        out.more = true;
        return out;
      }
      size_t end = 0;  // bytes of the row
      size_t after_space = 0;
      for (size_t chars = 0; end < line.size() && chars < row_chars; ++chars) {
        end = next_char_start(line, end);
        if (line[end - 1] == ' ') after_space = end;
      }
      if (end < line.size() && after_space > 0) end = after_space;
      out.rows.emplace_back(line.substr(0, end));
      line.remove_prefix(end);
    } while (!line.empty());
  }
  return out;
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

ui::Div text_rows(HoverRows rows) {
  ui::Div body = ui::div();
  // A glyph wider than a cell (a wide or fallback one) is cut at the card's edge.
  body.flex_col().padding_top(4).text_size(kBodySize).text_color(theme::color_text_secondary()).overflow_x_hidden();
  for (std::string& row : rows.rows) body.child(ui::div().child(std::move(row)));
  if (rows.more) body.child(ui::div().text_color(theme::color_muted()).child("..."));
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
  ui::Window& window = canvas.window;
  const float cell =
      window.text_system().metrics(window.text_system().font_id({.family = theme::kUiFontFamily}), kBodySize).advance;
  const auto row_chars = static_cast<size_t>(std::max((kCardWidth - 2 * kPaddingX) / std::max(cell, 1.0f), 1.0f));
  HoverRows rows = hover_rows(panel.hover_text, row_chars);
  const auto shown_rows = static_cast<float>(rows.rows.size() + (rows.more ? 1 : 0));
  const float height = kCardChrome + shown_rows * kBodySize * 1.4f;

  const HoverAnchor anchor = root.hover_anchor(window);
  const ui::Size viewport = window.viewport_size();
  const float left = std::max(std::min(anchor.x, viewport.width - kCardWidth - kMargin), 0.0f);
  ui::Div card = ui::div();
  card.id("hover-card").absolute().left(left);
  // Below the cursor line unless that crosses the status bar and there is more room above.
  const float room_below = viewport.height - kStatusBarHeight - kMargin - anchor.y;
  if (height > room_below && anchor.above - kMargin > room_below) {
    card.bottom(viewport.height - anchor.above);
  } else {
    card.top(anchor.y);
  }
  card.w(kCardWidth)
      .flex_col()
      .bg(theme::color_background())
      .border(0.5)
      .border_color(theme::color_border())
      .rounded(4)
      .padding_y(kPaddingY)
      .padding_x(kPaddingX)
      .text_size(11.5)
      .text_color(theme::color_text_secondary())
      .shadow({hsla_from_rgba(0x2b), {0, 8}, 24, 0})
      .child(header(panel))
      .child(text_rows(std::move(rows)))
      .child(footer());
  return ui::into_any(std::move(card));
}

}  // namespace vyr
