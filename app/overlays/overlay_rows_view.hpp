#pragma once

// The rows of each list overlay and the bodies of the overlays, for render_overlay.

#include <functional>
#include <memory>

#include "overlays/overlay_parts.hpp"

namespace vyr {

class AppRoot;

// Listeners run on the root while it lives.
using RootAction = std::function<void(AppRoot&)>;
Listener on_root(AppRoot& root, RootAction action);

// A list row: the kind's id, its selected look with the accent bar, hover, and a press listener
// when one is given.
ui::Div list_row(ui::ElementId id, bool selected, float height, Listener on_press);

// Label and colour of a file name's badge.
std::pair<std::string_view, ui::Hsla> file_badge_of(std::string_view file_name);
ui::Div badge_cell(std::string_view file_name);

struct ListBody {
  std::vector<ui::AnyElement> rows;
  std::optional<ui::ElementId> selected;
  std::string right_text;  // of the query row
};

ListBody finder_rows(AppRoot& root);
ListBody palette_rows(AppRoot& root);
ListBody search_rows(AppRoot& root);
ListBody symbol_rows(AppRoot& root);
ListBody code_action_rows(AppRoot& root);
ListBody reference_rows(AppRoot& root);

}  // namespace vyr
