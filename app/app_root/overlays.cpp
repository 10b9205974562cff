// Opening overlays: each sets its kind, selects its first row and puts the query cursor at the
// end of its query. What the overlays list and draw comes with the overlays themselves.

#include "app_root/app_root.hpp"
#include "base/utf8.hpp"
#include "buffer/text_util.hpp"

namespace vyr {
namespace {

std::string word_under_cursor(const AppRoot& root) {
  if (root.active_index >= root.buffers.size()) return {};
  std::string line = root.active_buffer().line_text(root.cursor_line - 1);
  auto word = word_range_at(line, root.cursor_column - 1);
  return word ? char_range_text(line, word->start, word->end) : std::string();
}

}  // namespace

void AppRoot::reset_query_cursor() {
  const std::string* query = nullptr;
  switch (overlay_kind) {
    case OverlayKind::FileFinder:
      query = &finder_query;
      break;
    case OverlayKind::CommandPalette:
      query = &palette_query;
      break;
    case OverlayKind::ProjectSearch:
      query = &search_query;
      break;
    case OverlayKind::SymbolFinder:
      query = &symbol_query;
      break;
    case OverlayKind::BranchPicker:
      query = &branch_query;
      break;
    case OverlayKind::RenameBox:
      query = &rename_query;
      break;
    case OverlayKind::SettingsPanel:
      query = &settings->editor.search_exclude_glob;
      break;
    default:
      break;
  }
  query_head = query ? count_chars(*query) : 0;
  query_anchor.reset();
}

void AppRoot::open_overlay(OverlayKind kind, uint64_t& row, std::string* query) {
  overlay_kind = kind;
  row = 0;
  if (query) query->clear();
  reset_query_cursor();
  redraw();
}

void AppRoot::show_file_finder() { open_overlay(OverlayKind::FileFinder, finder_row, &finder_query); }
void AppRoot::show_palette() { open_overlay(OverlayKind::CommandPalette, palette_row, &palette_query); }
void AppRoot::show_symbol_finder() { open_overlay(OverlayKind::SymbolFinder, symbol_row, &symbol_query); }
void AppRoot::show_references() { open_overlay(OverlayKind::References, reference_row, nullptr); }

void AppRoot::show_hover_card() {
  overlay_kind = OverlayKind::HoverCard;
  redraw();
}

void AppRoot::show_code_actions_overlay() {
  overlay_kind = OverlayKind::CodeActions;
  code_action_row = 0;
  redraw();
}

void AppRoot::show_rename() {
  overlay_kind = OverlayKind::RenameBox;
  rename_query = word_under_cursor(*this);
  rename_status = "Enter a new name.";
  reset_query_cursor();
  redraw();
}

void AppRoot::close_overlay() {
  overlay_kind = OverlayKind::None;
  redraw();
}

}  // namespace vyr
