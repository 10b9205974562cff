#include "overlays/render_overlay.hpp"

#include <string>

#include "app_root/app_root.hpp"
#include "overlays/overlay_rows_view.hpp"
#include "search/search_state.hpp"
#include "theme/palette.hpp"

namespace vyr {
namespace {

ui::Hsla role(Hsla (*color)()) { return color(); }

// What a card shows besides its rows: the query row's label, the footer texts, the width.
struct CardFrame {
  std::string_view label;
  float width;
  std::string footer_left;
  std::string footer_right;
};

ui::Div status_line(std::string text, float padding_y = 18, float padding_x = 14) {
  ui::Div line = ui::div();
  line.padding_y(padding_y).padding_x(padding_x).text_color(role(theme::color_muted)).child(std::move(text));
  return line;
}

LineInput shown_input(const AppRoot& root) { return root.query_input().value_or(LineInput{}); }

ui::Div query_row(AppRoot& root, std::string_view label, std::string right_text) {
  return render_query_input(label, shown_input(root), std::move(right_text),
                            on_root(root, [](AppRoot& self) { self.select_all_query(); }));
}

ui::Div results(AppRoot& root, const ui::Window& window, ListBody& body, float height) {
  return render_results_list(std::move(body.rows), window, body.selected, root.overlay_scroll, height);
}

// The common frame: query row, what lies between it and the footer, footer, in a card on the backdrop.
ui::AnyElement framed(AppRoot& root, const CardFrame& frame, std::string right_text, ui::Div middle, float height,
                      std::optional<ui::Div> above = std::nullopt) {
  ui::Div body = ui::div();
  body.flex_col();
  if (above) body.child(std::move(*above));
  body.child(query_row(root, frame.label, std::move(right_text)))
      .child(std::move(middle))
      .child(overlay_text(frame.footer_left, frame.footer_right));
  return ui::into_any(overlay_backdrop(overlay_card(std::move(body), frame.width, height),
                                       on_root(root, [](AppRoot& self) { self.overlay_kind = OverlayKind::None; })));
}

ui::AnyElement list_overlay(AppRoot& root, const ui::Window& window, const CardFrame& frame, ListBody body,
                            float height) {
  std::string right = std::move(body.right_text);
  return framed(root, frame, std::move(right), results(root, window, body, height), height);
}

ui::Div toggle_bar(AppRoot& root) {
  struct Toggle {
    std::string label, word;
    bool AppRoot::*flag;
  };
  const Toggle toggles[] = {{".*", "regex", &AppRoot::search_regex},
                            {"Aa", "case", &AppRoot::search_match_case},
                            {"W", "word", &AppRoot::search_whole_word}};
  ui::Div bar = ui::div();
  bar.flex_row()
      .items_center()
      .gap(8)
      .padding_y(7)
      .padding_x(14)
      .border_bottom(0.5)
      .border_color(role(theme::color_border_subtle))
      .bg(role(theme::color_background));
  for (size_t i = 0; i < std::size(toggles); ++i) {
    const Toggle& t = toggles[i];
    bar.child(render_search_toggle(t.label, t.word, root.*t.flag, i, on_root(root, [flag = t.flag](AppRoot& self) {
                                     self.*flag = !(self.*flag);
                                     self.search_row = 0;
                                     self.run_project_search();
                                   })));
  }
  bar.child(ui::div().grow(1)).child(ui::div().text_size(10).text_color(role(theme::color_muted)).child("workspace"));
  return bar;
}

std::string search_status_text(const AppRoot& root) {
  switch (root.search_state.status) {
    case search::SearchStatus::Searching:
      return "Searching…";
    case search::SearchStatus::Failed:
      return "Search failed: " + root.search_state.failure;
    default:
      return "no matches";
  }
}

ui::AnyElement search_overlay(AppRoot& root, const ui::Window& window, float height) {
  ListBody body = search_rows(root);
  ui::Div middle = ui::div();
  middle.flex_col().child(toggle_bar(root));
  if (search::is_blank(root.search_query)) {
    middle.child(status_line("enter a search query"));
  } else if (root.search_hits.empty()) {
    middle.child(status_line(search_status_text(root)));
  } else {
    middle.child(results(root, window, body, height));
  }
  return framed(root, {"find", 860, "regex / case / word toggles", "↵ open    esc close"}, std::move(body.right_text),
                std::move(middle), height);
}

ui::AnyElement symbol_overlay(AppRoot& root, const ui::Window& window, float height) {
  ListBody body = symbol_rows(root);
  ui::Div above = ui::div();
  above.flex_row()
      .items_center()
      .h(24)
      .padding_x(14)
      .border_bottom(0.5)
      .border_color(role(theme::color_border_subtle))
      .bg(role(theme::color_surface))
      .text_size(10)
      .text_color(role(theme::color_muted))
      .child("symbols in " + std::string(root.active_path()));
  std::string right = std::move(body.right_text);
  return framed(root, {"@", 540, "symbols", "↵ goto    esc close"}, std::move(right),
                results(root, window, body, height), height, std::move(above));
}

// Lists without a query show their status line while they have no rows.
ui::AnyElement status_list_overlay(AppRoot& root, const ui::Window& window, const CardFrame& frame, ListBody body,
                                   const std::string& status, float height) {
  std::string right = std::move(body.right_text);
  ui::Div middle = body.rows.empty() ? status_line(status) : results(root, window, body, height);
  return framed(root, frame, std::move(right), std::move(middle), height);
}

ui::AnyElement rename_overlay(AppRoot& root, float height) {
  ui::Div status = status_line(root.rename_status, 14, 14);
  status.text_size(11);
  return framed(root, {"rename", 560, "type new name", "↵ rename    esc close"}, root.rename_status, std::move(status),
                height);
}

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

ui::AnyElement hover_card(const AppRoot& root, ui::Point anchor) {
  const LspPanel& panel = root.lsp_panel;
  constexpr size_t kShownLines = 12;
  ui::Div header = ui::div();
  header.flex_row()
      .items_center()
      .gap(8)
      .margin_bottom(4)
      .child(ui::div()
                 .text_size(10)
                 .text_color(role(theme::color_accent))
                 .bg(role(theme::color_accent_bg))
                 .padding_y(1)
                 .padding_x(5)
                 .rounded(3)
                 .child(panel.hover_loading ? "loading" : "hover"))
      .child(
          ui::div().font_weight(ui::FontWeight::Medium).text_color(role(theme::color_purple)).child(panel.hover_title))
      .child(ui::div().grow(1))
      .child(ui::div().text_size(9.5).text_color(role(theme::color_muted)).child(panel.hover_source));
  ui::Div body = ui::div();
  body.flex_col().padding_top(4).text_size(11).text_color(role(theme::color_text_secondary));
  auto lines = hover_lines(panel.hover_text);
  for (size_t i = 0; i < std::min(lines.size(), kShownLines); ++i) body.child(ui::div().child(std::move(lines[i])));
  if (lines.size() > kShownLines) body.child(ui::div().text_color(role(theme::color_muted)).child("..."));
  ui::Div footer = ui::div();
  footer.flex_row()
      .padding_top(6)
      .margin_top(6)
      .border_top(0.5)
      .border_color(role(theme::color_border))
      .gap(16)
      .text_size(10)
      .text_color(role(theme::color_muted))
      .child("⌘L refresh hover");
  ui::Div card = ui::div();
  card.absolute()
      .left(anchor.x)
      .top(anchor.y)
      .w(360)
      .flex_col()
      .bg(role(theme::color_background))
      .border(0.5)
      .border_color(role(theme::color_border))
      .rounded(4)
      .padding_y(8)
      .padding_x(10)
      .text_size(11.5)
      .text_color(role(theme::color_text_secondary))
      .shadow({hsla_from_rgba(0x2b), {0, 8}, 24, 0})
      .child(std::move(header))
      .child(std::move(body))
      .child(std::move(footer));
  return ui::into_any(std::move(card));
}

}  // namespace

std::optional<ui::AnyElement> render_overlay(AppRoot& root, ui::Window& window, ui::Point hover_anchor) {
  const float height = std::max(window.viewport_size().height - 92, 0.0f);
  switch (root.overlay_kind) {
    case OverlayKind::FileFinder:
      return list_overlay(root, window, {"›", 560, "↑↓ select", "↵ open    esc close"}, finder_rows(root), height);
    case OverlayKind::CommandPalette:
      return list_overlay(root, window, {">", 560, "commands", "↵ run    esc close"}, palette_rows(root), height);
    case OverlayKind::ProjectSearch:
      return search_overlay(root, window, height);
    case OverlayKind::SymbolFinder:
      return symbol_overlay(root, window, height);
    case OverlayKind::HoverCard:
      return hover_card(root, hover_anchor);
    case OverlayKind::CodeActions:
      return status_list_overlay(
          root, window,
          {"fix", 560, root.code_action_status.empty() ? "code actions" : "status", "↵ apply    esc close"},
          code_action_rows(root), root.code_action_status, height);
    case OverlayKind::References:
      return status_list_overlay(root, window, {"refs", 680, root.references_status, "↵ open    esc close"},
                                 reference_rows(root), root.references_status, height);
    case OverlayKind::RenameBox:
      return rename_overlay(root, height);
    default:
      return std::nullopt;
  }
}

}  // namespace vyr
