// Typing at one or many cursors, selecting, moving the cursor, undo and redo on the active buffer.

#include <algorithm>

#include "app_root/app_root.hpp"
#include "app_root/editing_scope.hpp"
#include "base/utf8.hpp"

namespace vyr {
namespace {

bool undo_allowed_over(OverlayKind kind) { return kind == OverlayKind::None || kind == OverlayKind::HoverCard; }

}  // namespace

bool AppRoot::editing_allowed() const {
  return view_mode != ViewMode::GitDiff && !pending_guard && active_index < buffers.size();
}

void AppRoot::after_edit() {
  sync_tab_dirty();
  clamp_cursor();
  scroll_to_cursor();
  refresh_outline();
  redraw();
}

uint64_t AppRoot::cursor_offset() const {
  const Buffer& buffer = active_buffer();
  uint64_t line = std::min(cursor_line > 0 ? cursor_line - 1 : 0, buffer.line_count() > 0 ? buffer.line_count() - 1 : 0);
  uint64_t column = cursor_column > 0 ? cursor_column - 1 : 0;
  return buffer.line_start(line) + std::min(column, buffer.line_len(line));
}

uint64_t AppRoot::offset_of_position(uint64_t line, uint64_t column) const {
  auto [l, c] = clamp_position(active_buffer(), line, column);
  return active_buffer().line_start(l - 1) + std::min(c - 1, active_buffer().line_len(l - 1));
}

Position AppRoot::position_of_offset(uint64_t offset) const { return active_buffer().position_of_offset(offset); }

uint64_t AppRoot::cursor_line_len() const {
  uint64_t line = std::min(cursor_line, active_buffer().line_count());
  return active_buffer().line_len(line > 0 ? line - 1 : 0);
}

std::vector<CharRange> AppRoot::selection_offsets() const {
  std::vector<CharRange> ranges;
  for (const Selection& s : selections) {
    uint64_t a = offset_of_position(s.anchor.line, s.anchor.column);
    uint64_t h = offset_of_position(s.head.line, s.head.column);
    if (a != h) ranges.push_back({std::min(a, h), std::max(a, h)});
  }
  return ranges;
}

std::optional<std::string> AppRoot::selected_text() const {
  if (active_index >= buffers.size()) return std::nullopt;
  std::vector<CharRange> ranges = selection_offsets();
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

void AppRoot::insert_text(std::string_view text) {
  if (text.empty() || !editing_allowed()) return;
  Buffer& buffer = active_buffer_mut();
  uint64_t n = count_chars(text);
  bool replaced = with_editing_state(*this, [&](EditingState& s) { return s.replace_selections(text); });
  if (!replaced && !extra_cursors.empty()) {
    uint64_t primary = cursor_offset();
    std::vector<uint64_t> offsets;
    for (const Position& p : extra_cursors) offsets.push_back(offset_of_position(p.line, p.column));
    offsets.push_back(primary);
    // By offset, not by position: around a lone CR two positions can name one offset.
    std::ranges::sort(offsets);
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    std::vector<BufferEdit> edits;
    for (uint64_t o : offsets) edits.push_back({o, o, text});
    buffer.apply_edits(edits);
    auto below = static_cast<uint64_t>(std::ranges::lower_bound(offsets, primary) - offsets.begin());
    Position moved = buffer.position_of_offset(primary + n * (below + 1));
    extra_cursors = shifted_cursor_positions(buffer, offsets, primary, n, moved);
    cursor_line = moved.line;
    cursor_column = moved.column;
  } else if (!replaced) {
    uint64_t start = cursor_offset();
    buffer.edit(start, start, text);
    // Every kind of line break in the text moves the cursor, not only "\n".
    Position moved = buffer.position_of_offset(start + n);
    cursor_line = moved.line;
    cursor_column = moved.column;
  }
  after_edit();
}

void AppRoot::select_all() {
  if (overlay_kind != OverlayKind::None && overlay_kind != OverlayKind::HoverCard) {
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

void AppRoot::select_next_occurrence() {
  if (!undo_allowed_over(overlay_kind) || active_index >= buffers.size()) return;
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
  std::vector<CharRange> ranges = selection_offsets();
  if (ranges.empty()) return after_edit();
  const Rope& rope = buffer.rope();
  uint64_t from = rope.char_to_byte(ranges.back().start);
  uint64_t to = rope.char_to_byte(ranges.back().end);
  std::string_view whole = text;
  std::string_view needle = whole.substr(from, to - from);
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

void AppRoot::undo() {
  if (!editing_allowed() || !undo_allowed_over(overlay_kind)) return;
  if (with_editing_state(*this, [](EditingState& s) { return s.undo_redo(false); })) after_edit();
}

void AppRoot::redo() {
  if (!editing_allowed() || !undo_allowed_over(overlay_kind)) return;
  if (with_editing_state(*this, [](EditingState& s) { return s.undo_redo(true); })) after_edit();
}

void AppRoot::sync_tab_dirty() {
  if (active_index < tabs.size() && active_index < buffers.size()) tabs[active_index].dirty = buffers[active_index].dirty();
}

}  // namespace vyr
