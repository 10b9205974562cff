// The open overlay's query as a single-line input: its text, selection and edits.

#include "app_root/query_input.hpp"

#include <algorithm>

#include "app_root/app_root.hpp"

namespace vyr {
namespace {

uint64_t char_count(std::string_view text) { return summarize_text(text).chars; }

// The query string of the open overlay; the settings panel edits the search exclude glob.
template <typename Root>
auto query_of(Root& root) -> decltype(&root.finder_query) {
  // One switch serves both forms of active_query: the return type follows the root, so a const
  // root gives a pointer to a const string.
  switch (root.overlay_kind) {
    case OverlayKind::FileFinder: return &root.finder_query;
    case OverlayKind::CommandPalette: return &root.palette_query;
    case OverlayKind::ProjectSearch: return &root.search_query;
    case OverlayKind::SymbolFinder: return &root.symbol_query;
    case OverlayKind::BranchPicker: return &root.branch_query;
    case OverlayKind::RenameBox: return &root.rename_query;
    case OverlayKind::SettingsPanel: return &root.settings.editor.search_exclude_glob;
    default: return nullptr;
  }
}

}  // namespace

void LineInput::move_cursor(std::string_view text, bool rightward, bool extend) {
  // With the anchor at 2 and the head at 5, left goes to 2 and right to 5, without a further step.
  // An anchor equal to the head is no selection, so the cursor moves normally.
  if (anchor && !extend && *anchor != head) {
    set_cursor(text, rightward ? std::max(*anchor, head) : std::min(*anchor, head), false);
    return;
  }
  // The guards stop the index from wrapping at either extreme; the text's real length is applied
  // in set_cursor.
  uint64_t target = rightward ? head + (head < UINT64_MAX ? 1 : 0) : (head > 0 ? head - 1 : 0);
  set_cursor(text, target, extend);
}

void LineInput::set_cursor(std::string_view text, uint64_t index, bool extend) {
  if (!extend) {
    anchor.reset();
  } else if (!anchor) {
    // The anchor must be taken before the head moves, or the selection would start at the new
    // place. An existing anchor is kept, so repeated extending grows from the same point.
    anchor = head;
  }
  head = std::min(index, char_count(text));
}

const std::string* AppRoot::active_query() const { return query_of(*this); }

std::string* AppRoot::active_query() { return query_of(*this); }

std::optional<CharRange> AppRoot::query_selection() const {
  // An anchor at the head counts as no selection, so callers never receive an empty range.
  if (!query_anchor || *query_anchor == query_head) return std::nullopt;
  return CharRange{std::min(*query_anchor, query_head), std::max(*query_anchor, query_head)};
}

void AppRoot::edit_query_range(uint64_t start, uint64_t end, std::string_view text) {
  std::string* query = active_query();
  if (!query) return;
  uint64_t count = char_count(*query);
  // The end is limited first and the start then to the end. In a text of 10 characters, 12 to 20
  // becomes 10 to 10 and appends.
  end = std::min(end, count);
  start = std::min(start, end);
  std::string edited = char_range_text(*query, 0, start);
  edited += text;
  edited += char_range_text(*query, end, count);
  *query = std::move(edited);
  // The cursor lands behind the inserted text: replacing 2 to 4 of "abcdef" with "X" gives "abXef"
  // and head 3.
  query_head = start + char_count(text);
  query_anchor.reset();
  redraw();
}

void AppRoot::select_all_query() {
  const std::string* query = active_query();
  if (!query) return;
  // For an empty query both ends are 0, which query_selection reports as nothing selected.
  query_anchor = 0;
  query_head = char_count(*query);
  redraw();
}

}  // namespace vyr
