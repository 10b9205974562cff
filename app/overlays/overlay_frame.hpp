#pragma once

// The card every overlay but the hover card is drawn in, and the pieces of their rows. The
// building blocks that know nothing of the window (backdrop, card, query row, footer) are in
// overlay_parts.hpp.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "overlays/overlay_parts.hpp"
#include "overlays/overlay_type.hpp"

namespace vyr {

// Listeners run on the root while it lives, then redraw.
using RootAction = std::function<void(AppRoot&)>;
Listener on_root(AppRoot& root, RootAction action);

// What a card shows besides its body: the query row's label, the card's width, the footer texts.
struct CardFrame {
  std::string_view label;
  float width;
  std::string footer_left;
  std::string footer_right;
};

// A list overlay's rows, its selected row and the right text of its query row.
struct ListBody {
  ListRows rows;
  std::optional<size_t> selected;
  std::string right_text;
};

// The common frame: `above` when given, the query row, `middle`, the footer, in a card on the
// backdrop; a press on the backdrop closes the overlay.
ui::AnyElement framed_card(AppRoot& root, const OverlayCanvas& canvas, const CardFrame& frame, std::string right_text,
                           ui::Div middle, std::optional<ui::Div> above = std::nullopt);
// The scrolling result list of `body`'s rows, kept on the window's overlay scroll handle.
ui::Div results_list(AppRoot& root, const OverlayCanvas& canvas, const ListBody& body);
// A card whose middle is its result list.
ui::AnyElement list_card(AppRoot& root, const OverlayCanvas& canvas, const CardFrame& frame, ListBody body);
// A card that shows `status` in place of its list while it has no rows.
ui::AnyElement status_list_card(AppRoot& root, const OverlayCanvas& canvas, const CardFrame& frame, ListBody body,
                                const std::string& status);
ui::Div status_line(std::string text, float padding_y = 18, float padding_x = 14);

// A list row: the kind's id, its selected look with the accent bar, hover, and a press listener
// when one is given.
ui::Div list_row(ui::ElementId id, bool selected, float height, Listener on_press);
ui::Div small_text(std::string text, float size, ui::Hsla color);
ui::Div fixed_cell(float width, ui::Div content);
ui::Div badge_cell(std::string_view file_name);

}  // namespace vyr
