// The overlay stage of the key-down handler: list rows and the query's single-line editing.
// Confirming a row with Enter and the branch picker's preview keys belong to the overlays.

#include "app_root/app_root.hpp"
#include "app_root/query_input.hpp"

namespace vyr {
namespace {

// The selected row of the overlays that list rows.
uint64_t* selected_row(AppRoot& root) {
  // The rows are fields of the root, one for each listing overlay, so the pointer stays valid when
  // another overlay is shown. Overlays without a list give nullptr.
  switch (root.overlay_kind) {
    case OverlayKind::FileFinder: return &root.finder_row;
    case OverlayKind::CommandPalette: return &root.palette_row;
    case OverlayKind::ProjectSearch: return &root.search_row;
    case OverlayKind::SymbolFinder: return &root.symbol_row;
    case OverlayKind::BranchPicker: return &root.branch_row;
    case OverlayKind::CodeActions: return &root.code_action_row;
    case OverlayKind::References: return &root.reference_row;
    default: return nullptr;
  }
}

void delete_in_query(AppRoot& root, const std::string& query, bool backward) {
  // A selection is removed whole, whichever key was pressed; the direction matters only without
  // one.
  if (auto range = root.query_selection()) {
    root.edit_query_range(range->start, range->end, "");
  } else if (backward && root.query_head > 0) {
    // The check on the head keeps the subtraction from wrapping below 0.
    root.edit_query_range(root.query_head - 1, root.query_head, "");
  } else if (!backward && root.query_head < collect_chars(query).size()) {
    root.edit_query_range(root.query_head, root.query_head + 1, "");
  }
}

void move_in_query(AppRoot& root, const std::string& query, const ui::Keystroke& keystroke) {
  // The movement works on a copy of the cursor, which is written back only after a key that moved
  // it.
  LineInput input{root.query_anchor, root.query_head};
  bool extend = keystroke.modifiers.shift;
  if (keystroke.key == "left" || keystroke.key == "right") {
    input.move_cursor(query, keystroke.key == "right", extend);
  } else if (keystroke.key == "home") {
    input.set_cursor(query, 0, extend);
  } else if (keystroke.key == "end") {
    // The largest index stands for the end of the line, since set_cursor cuts it down to the
    // text's length.
    input.set_cursor(query, UINT64_MAX, extend);
  } else {
    return;
  }
  root.query_anchor = input.anchor;
  root.query_head = input.head;
  root.redraw();
}

}  // namespace

void AppRoot::handle_overlay_key(const ui::Keystroke& keystroke) {
  if (keystroke.key == "up") {
    // At row 0 the selection stays put, as there is no wrap to the last row.
    if (uint64_t* row = selected_row(*this); row && *row > 0) --*row;
    redraw();
    return;
  }
  // The pointer leads to the overlay's own string, which the edit below changes in place. Overlays
  // without a query ignore the remaining keys.
  std::string* query = active_query();
  if (!query) return;
  if (keystroke.key == "backspace" || keystroke.key == "delete") {
    delete_in_query(*this, *query, keystroke.key == "backspace");
  } else {
    move_in_query(*this, *query, keystroke);
  }
}

}  // namespace vyr
