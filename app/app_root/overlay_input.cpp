// The query of the shown overlay: one string per kind, one cursor shared by all of them, and
// the keys an open overlay takes.

#include <algorithm>

#include "app_root/app_root.hpp"
#include "base/utf8.hpp"

namespace vyr {
namespace {

// Const or not, as the root is.
template <class Root>
auto shown_query(Root& root) -> decltype(&root.finder_query) {
  switch (root.overlay_kind) {
    case OverlayKind::FileFinder:
      return &root.finder_query;
    case OverlayKind::CommandPalette:
      return &root.palette_query;
    case OverlayKind::ProjectSearch:
      return &root.search_query;
    case OverlayKind::SymbolFinder:
      return &root.symbol_query;
    case OverlayKind::BranchPicker:
      return &root.branch_query;
    case OverlayKind::RenameBox:
      return &root.rename_query;
    case OverlayKind::SettingsPanel:
      return &root.settings->editor.search_exclude_glob;
    default:
      return nullptr;
  }
}

// The selected row of the kinds that list rows.
uint64_t* selected_row(AppRoot& root) {
  switch (root.overlay_kind) {
    case OverlayKind::FileFinder:
      return &root.finder_row;
    case OverlayKind::CommandPalette:
      return &root.palette_row;
    case OverlayKind::ProjectSearch:
      return &root.search_row;
    case OverlayKind::SymbolFinder:
      return &root.symbol_row;
    case OverlayKind::BranchPicker:
      return &root.branch_row;
    case OverlayKind::CodeActions:
      return &root.code_action_row;
    case OverlayKind::References:
      return &root.reference_row;
    default:
      return nullptr;
  }
}

bool filters_rows(OverlayKind kind) { return kind >= OverlayKind::FileFinder && kind <= OverlayKind::BranchPicker; }

}  // namespace

std::optional<std::string> AppRoot::overlay_query() const {
  const std::string* query = shown_query(*this);
  if (!query) return std::nullopt;
  return *query;
}

std::optional<LineInput> AppRoot::query_input() const {
  auto text = overlay_query();
  if (!text) return std::nullopt;
  return LineInput{.anchor = query_anchor, .text = std::move(*text), .head = query_head};
}

std::optional<std::pair<uint64_t, uint64_t>> AppRoot::query_selection() const {
  auto input = query_input();
  return input ? input->selection() : std::nullopt;
}

void AppRoot::select_all_query() {
  auto input = query_input();
  if (!input) return;
  input->set_cursor(0, false);
  input->set_cursor(count_chars(input->text), true);
  query_anchor = input->anchor;
  query_head = input->head;
  redraw();
}

void AppRoot::edit_query_range(uint64_t start, uint64_t end, std::string_view text) {
  std::string* query = shown_query(*this);
  if (!query) return;
  const uint64_t n = count_chars(*query);
  const uint64_t lo = std::min(std::min(start, end), n);
  const uint64_t hi = std::min(std::max(start, end), n);
  const size_t from = utf8_byte_offset(*query, lo);
  query->replace(from, utf8_byte_offset(*query, hi) - from, text);
  query_head = lo + count_chars(text);
  query_anchor.reset();
  if (overlay_kind == OverlayKind::ProjectSearch) run_project_search();
  // Every keystroke in the glob field is saved, incomplete globs too; a failed write keeps the edit.
  if (overlay_kind == OverlayKind::SettingsPanel) save_settings_or_warn(*settings);
  if (filters_rows(overlay_kind)) *selected_row(*this) = 0;
  clamp_overlay_selection();
  redraw();
}

bool AppRoot::query_takes_text() const {
  return overlay_kind != OverlayKind::None && overlay_kind != OverlayKind::HoverCard;
}

void AppRoot::type_into_query(std::string_view text) {
  auto selection = query_selection();
  auto [start, end] = selection.value_or(std::pair{query_head, query_head});
  edit_query_range(start, end, text);
}

void AppRoot::paste_into_query(std::string_view text) {
  std::string flat(text);
  std::ranges::replace_if(
      flat, [](char c) { return c == '\n' || c == '\r'; }, ' ');
  type_into_query(flat);
}

void AppRoot::handle_overlay_key_down(const ui::Keystroke& keystroke) {
  const std::string& key = keystroke.key;
  const bool shift = keystroke.modifiers.shift;
  if (key == "escape") {
    if (context_menu) {
      context_menu.reset();
    } else {
      overlay_kind = OverlayKind::None;
    }
    redraw();
    return;
  }
  if (key == "up") {
    if (uint64_t* row = selected_row(*this); row && *row > 0) --*row;
    redraw();
    return;
  }
  if (key == "down") {
    const uint64_t n = overlay_row_count();
    uint64_t* row = selected_row(*this);
    if (n == 0 || !row) return;
    *row = std::min(*row + 1, n - 1);
    redraw();
    return;
  }
  if (key == "enter" || key == "return") {
    confirm_overlay_row();
    return;
  }
  auto input = query_input();
  if (!input) return;
  if (key == "backspace" || key == "delete") {
    if (auto selection = input->selection()) {
      edit_query_range(selection->first, selection->second, "");
    } else if (key == "backspace" && input->head > 0) {
      edit_query_range(input->head - 1, input->head, "");
    } else if (key == "delete" && input->head < count_chars(input->text)) {
      edit_query_range(input->head, input->head + 1, "");
    }
    return;
  }
  if (key == "left" || key == "right") {
    input->move_cursor(key == "right", shift);
  } else if (key == "home" || key == "end") {
    input->set_cursor(key == "home" ? 0 : count_chars(input->text), shift);
  } else {
    return;
  }
  query_head = input->head;
  query_anchor = input->anchor;
  redraw();
}

}  // namespace vyr
