/*
 * Lists the active file's outline symbols ranked against the typed query and jumps to the chosen
 * one's line. The ranking comes from a small cache that row counting, confirming and drawing
 * share, so they agree on what a row index means. The cache is keyed by the query and the
 * outline's generation, so moving the selected row reuses the ranking.
 */
#include "overlays/symbol_finder_overlay.hpp"

#include "app_root/app_root.hpp"
#include "overlays/overlay_frame.hpp"
#include "theme/palette.hpp"

namespace vyr {
namespace {

struct SymbolLook {
  // A function, not a colour, so the theme is asked when the row is drawn.
  Hsla (*color)();
  std::string_view icon;
  std::string_view word;
};

SymbolLook symbol_look(SymbolKind kind) {
  // Kinds are told apart by number, so reordering SymbolKind would change these looks; 5 and above
  // read as functions.
  switch (static_cast<uint8_t>(kind)) {
    case 0:
      return {theme::color_muted, "u", "use"};
    case 1:
      return {theme::color_purple, "E", "enum"};
    case 2:
      return {theme::color_purple, "S", "struct"};
    case 3:
      return {theme::color_muted, "·", "field"};
    case 4:
      return {theme::color_accent, "I", "impl"};
    default:
      return {theme::color_blue, "f", "fn"};
  }
}

bool outline_is_active(const AppRoot& root) { return root.outline_cache.path == root.active_path(); }

// The outline of the active file, none while the cache holds another file's.
std::span<const OutlineSymbol> active_outline(const AppRoot& root) {
  // Rows from another file's outline would jump to lines that mean nothing in this one.
  if (!outline_is_active(root)) return {};
  return root.outline_cache.symbols;
}

ui::Div path_line(const AppRoot& root) {
  ui::Div line = ui::div();
  line.flex_row()
      .items_center()
      .h(24)
      .padding_x(14)
      .border_bottom(0.5)
      .border_color(theme::color_border_subtle())
      .bg(theme::color_surface())
      .text_size(10)
      .text_color(theme::color_muted())
      .child("symbols in " + std::string(root.active_path()));
  return line;
}

}  // namespace

const std::vector<fuzzy::FuzzyHit<OutlineSymbol>>& SymbolFinderOverlay::hits(const AppRoot& root) const {
  // Another file's outline is another list, and so is every outline that replaces the cached one.
  const uint64_t list_version = outline_is_active(root) ? root.outline_generation : kNoGeneration;
  return kept_hits.get(query, list_version, [&root](std::string_view q) {
    auto found =
        fuzzy::fuzzy_hits(q, active_outline(root), [](const OutlineSymbol& s) -> std::string_view { return s.name; });
    fuzzy::rank_hits(found);
    return found;
  });
}

uint64_t SymbolFinderOverlay::row_count(const AppRoot& root) const { return hits(root).size(); }

void SymbolFinderOverlay::confirm(AppRoot& root) {
  const auto& found = hits(root);
  // Covers an empty list and a row left beyond a shortened one; the finder then stays open.
  if (row >= found.size()) return;
  // Copied out before closing, which can destroy this overlay and the hits it keeps.
  const uint64_t line = found[row].candidate->line;
  root.close_overlay();
  root.go_to_line(line);
}

ui::AnyElement SymbolFinderOverlay::render(AppRoot& root, const OverlayCanvas& canvas) const {
  const auto& found = hits(root);
  auto symbol_row = [&](size_t i) {
    const OutlineSymbol& symbol = *found[i].candidate;
    const SymbolLook look = symbol_look(symbol.kind);
    const bool selected = i == row;
    // The listener keeps the line number itself, since the list may be replaced before the press.
    ui::Div r = list_row(ui::ElementId("symbol", i), selected, 22, on_root(root, [line = symbol.line](AppRoot& self) {
                           self.close_overlay();
                           self.go_to_line(line);
                         }));
    // Each level indents by 14: depth 0 starts at 14, depth 2 at 42.
    r.padding_left(14.0f * (static_cast<float>(symbol.depth) + 1));
    ui::Div icon = small_text(std::string(look.icon), 10, look.color());
    icon.font_weight(ui::FontWeight::Semibold);
    r.child(fixed_cell(14, std::move(icon)))
        .child(ui::div().grow(1).shrink(1).min_w(0).child(label_with_match_runs(
            symbol.name, query, found[i].positions, 0, selected ? theme::color_text() : theme::color_text_secondary(),
            theme::color_accent())))
        .child(small_text(std::string(look.word) + " · " + std::to_string(symbol.line), 9.5, theme::color_muted()));
    return ui::into_any(std::move(r));
  };
  ListBody body{.rows = uniform_rows(found.size(), 22, symbol_row),
                .selected = row,
                .right_text = std::to_string(found.size()) + " symbols"};
  // The count belongs to the frame, not the list, so it is moved out before body is used.
  std::string right = std::move(body.right_text);
  return framed_card(root, canvas, {"@", 540, "symbols", "↵ goto    esc close"}, std::move(right),
                     results_list(root, canvas, body), path_line(root));
}

}  // namespace vyr
