// Opening and closing overlays: each opening replaces the shown overlay with a fresh one and puts
// the query cursor at the end of its query. What the overlays list and draw is their own.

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
  auto query = overlay_query();
  query_head = query ? count_chars(*query) : 0;
  query_anchor.reset();
}

void AppRoot::open_overlay(Overlay shown) {
  branch_listing_pending = false;  // the user went elsewhere: a picker still being listed stays shut
  overlay = std::move(shown);
  reset_query_cursor();
  redraw();
}

void AppRoot::show_file_finder() { open_overlay(FileFinderOverlay{}); }
void AppRoot::show_palette() { open_overlay(CommandPaletteOverlay{}); }
void AppRoot::show_symbol_finder() { open_overlay(SymbolFinderOverlay{}); }
void AppRoot::show_references() {
  open_overlay(ReferencesOverlay{});
  request_references();
}
void AppRoot::show_settings() { open_overlay(SettingsPanelOverlay{}); }

void AppRoot::show_hover_card() {
  overlay = HoverCardOverlay{};
  redraw();
}

void AppRoot::show_code_actions_overlay() {
  overlay = CodeActionsOverlay{};
  redraw();
}

void AppRoot::show_rename() {
  RenameBoxOverlay box;
  box.query = word_under_cursor(*this);
  rename_status = "Enter a new name.";
  open_overlay(std::move(box));
}

void AppRoot::close_overlay() {
  overlay = NoOverlay{};
  redraw();
}

}  // namespace vyr
