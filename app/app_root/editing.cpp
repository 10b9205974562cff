// Typing at one or many cursors, selecting, moving the cursor, undo and redo on the active buffer.

#include <algorithm>

#include "app_root/app_root.hpp"
#include "app_root/editing_scope.hpp"
#include "base/utf8.hpp"

namespace vyr {

bool AppRoot::editing_allowed() const {
  return view_mode != ViewMode::GitDiff && !pending_guard && active_index < buffers.size() && !active_tab_loading();
}

// Gate for every change to the text: false means leave the buffer alone. On true, folds hiding a
// cursor or either end of a selection have been opened, so the change doesn't land in hidden
// lines.
bool AppRoot::begin_edit() {
  if (!editing_allowed()) return false;
  auto folded = folded_lines.find(std::string(active_path()));
  // Cached ranges of another file say nothing about this one, so its folds then stay as they are.
  if (folded == folded_lines.end() || fold_cache.path != active_path()) return true;
  std::vector<uint64_t> lines{cursor_line};
  for (const Position& p : extra_cursors) lines.push_back(p.line);
  for (const Selection& s : selections) lines.insert(lines.end(), {s.anchor.line, s.head.line});
  // A fold starting at 0-based `start` hides the 1-based lines start + 2 ..= end + 1.
  std::erase_if(folded->second, [&](uint64_t start) {
    auto fold = std::ranges::find(fold_cache.ranges, start, &FoldRange::start);
    return fold != fold_cache.ranges.end() &&
           std::ranges::any_of(lines, [&](uint64_t line) { return line > start + 1 && line <= fold->end + 1; });
  });
  return true;
}

// Clamping comes before scrolling, so that the view follows a position that exists in the changed
// text.
void AppRoot::after_edit() {
  sync_tab_dirty();
  clamp_cursor();
  scroll_to_cursor();
  refresh_outline();
  redraw();
}

uint64_t AppRoot::cursor_offset() const { return active_buffer().offset_of(cursor_line, cursor_column); }

uint64_t AppRoot::offset_of_position(uint64_t line, uint64_t column) const {
  return active_buffer().offset_of(line, column);
}

Position AppRoot::position_of_offset(uint64_t offset) const { return active_buffer().position_of_offset(offset); }

uint64_t AppRoot::cursor_line_len() const {
  uint64_t line = std::min(cursor_line, active_buffer().line_count());
  return active_buffer().line_len(line > 0 ? line - 1 : 0);
}

// Joins the selections in text order, whatever order they were made in: chars 10 to 13 selected
// before 2 to 5 still come second, after a newline. Without ranges the result is nullopt, not an
// empty string.
std::optional<std::string> AppRoot::selected_text() const {
  if (active_index >= buffers.size()) return std::nullopt;
  std::vector<CharRange> ranges = selection_ranges(active_buffer(), selections);
  if (ranges.empty()) return std::nullopt;
  std::ranges::stable_sort(ranges, {}, &CharRange::start);
  std::string text = active_buffer().text();
  std::string joined;
  for (size_t i = 0; i < ranges.size(); ++i) {
    if (i > 0 && ranges[i] == ranges[i - 1]) continue;
    if (i > 0) joined += '\n';
    joined += char_range_text(text, ranges[i].start, ranges[i].end);
  }
  return joined;
}

// Empty text returns before begin_edit, so it opens no folds.
void AppRoot::insert_text(std::string_view text) {
  if (text.empty() || !begin_edit()) return;
  with_editing_state(*this, [&](EditingState& s) { return s.type_text(text); });
  after_edit();
}

void AppRoot::select_all() {
  if (query_takes_text()) {
    select_all_query();
    return;
  }
  if (active_index >= buffers.size()) return;
  Position end = position_of_offset(active_buffer().char_count());
  cursor_line = end.line;
  cursor_column = end.column;
  extra_cursors.clear();
  selections = {Selection{{1, 1}, end}};
  scroll_to_cursor();
  redraw();
}

// The first call selects the word at the cursor; later calls each add at most one further match of
// the last range's text.
void AppRoot::select_next_occurrence() {
  if (query_takes_text() || active_index >= buffers.size()) return;
  const Buffer& buffer = active_buffer();
  std::string text = buffer.text();
  if (selections.empty()) {
    if (auto word = word_range_at(text, cursor_offset())) {
      Position end = position_of_offset(word->end);
      selections = {Selection{position_of_offset(word->start), end}};
      cursor_line = end.line;
      cursor_column = end.column;
    }
    after_edit();
    return;
  }
  std::vector<CharRange> ranges = selection_ranges(active_buffer(), selections);
  if (ranges.empty()) return after_edit();
  const Rope& rope = buffer.rope();
  // Ranges count chars but the search works on bytes: in "é x" the x is char 2 and byte 3.
  uint64_t from = rope.char_to_byte(ranges.back().start);
  uint64_t to = rope.char_to_byte(ranges.back().end);
  std::string_view whole = text;
  std::string_view needle = whole.substr(from, to - from);
  // In "ab ab ab" with 3 to 5 selected, the search from 5 finds 6. The next call finds nothing
  // from 8 on, wraps round and takes 0. A match that is already selected adds nothing, which ends
  // the cycle.
  size_t found = whole.find(needle, to);
  if (found == std::string_view::npos) found = whole.substr(0, to).find(needle);
  if (found != std::string_view::npos) {
    uint64_t b = rope.byte_to_char(found);
    CharRange match{b, b + count_chars(needle)};
    if (std::ranges::find(ranges, match) == ranges.end()) {
      Position end = position_of_offset(match.end);
      extra_cursors.push_back(end);
      selections.push_back({position_of_offset(match.start), end});
      cursor_line = end.line;
      cursor_column = end.column;
    }
  }
  after_edit();
}

// The anchor is read before the cursor moves. Extending from 3:5 to 7:1 and then to 2:1 keeps 3:5
// as the anchor. Scrolling and redrawing are left to the caller.
void AppRoot::move_cursor_to(uint64_t line, uint64_t column, bool extend) {
  Position anchor = selections.empty() ? Position{cursor_line, cursor_column} : selections.front().anchor;
  cursor_line = line;
  cursor_column = column;
  clamp_cursor();
  extra_cursors.clear();
  selections.clear();
  if (extend) selections.push_back({anchor, {cursor_line, cursor_column}});
}

void AppRoot::go_to_line(uint64_t line) {
  cursor_line = line;
  cursor_column = 1;
  extra_cursors.clear();
  selections.clear();
  clamp_cursor();
  scroll_to_cursor();
  redraw();
}

// after_edit runs only if a step was undone, though begin_edit may already have opened folds.
void AppRoot::undo() {
  if (query_takes_text() || !begin_edit()) return;
  if (with_editing_state(*this, [](EditingState& s) { return s.undo_redo(false); })) after_edit();
}

void AppRoot::redo() {
  if (query_takes_text() || !begin_edit()) return;
  if (with_editing_state(*this, [](EditingState& s) { return s.undo_redo(true); })) after_edit();
}

void AppRoot::sync_tab_dirty() {
  if (active_index < tabs.size() && active_index < buffers.size()) tabs[active_index].dirty = buffers[active_index].dirty();
}

}  // namespace vyr
