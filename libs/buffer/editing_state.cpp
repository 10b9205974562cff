/*
 * Turns typing, deleting and undo into buffer changes for several cursors and selections at once.
 * Typing and deleting first try replace_selections(), and look at the cursors only if no selection
 * holds text. Offsets are taken from the old text, sent to the buffer as one batch and so one undo
 * step, then shifted by what was inserted or removed before them. Only then are they turned into
 * positions, which must be done against the changed text.
 */
#include "buffer/editing_state.hpp"

#include <algorithm>

#include "base/utf8.hpp"

namespace vyr {
namespace {

bool crlf_at(const Rope& text, uint64_t offset) {
  // A CR that ends the text has no next byte to look at.
  if (offset + 1 >= text.len_chars()) return false;
  uint64_t byte = text.char_to_byte(offset);
  return text.byte_at(byte) == '\r' && text.byte_at(byte + 1) == '\n';
}

// Where `offset` ends up once the (sorted, disjoint) ranges are removed.
uint64_t shifted_by_removals(uint64_t offset, std::span<const BufferEdit> removals) {
  uint64_t removed = 0;
  for (const BufferEdit& e : removals) {
    // Relies on the sorting: no later range can start before `offset`. With [1, 2) and [4, 6)
    // removed, offset 5 loses 1 + 1 and becomes 3, the place where the second range closed up.
    if (e.start >= offset) break;
    removed += std::min(e.end, offset) - e.start;
  }
  return offset - removed;
}

}  // namespace

void EditingState::clamp_cursor() {
  // The line comes first, because the limit for the column depends on it.
  cursor_line = std::clamp<uint64_t>(cursor_line, 1, buffer.line_count());
  cursor_column = std::clamp<uint64_t>(cursor_column, 1, buffer.line_len(cursor_line - 1) + 1);
}

uint64_t EditingState::cursor_offset() const { return buffer.offset_of(cursor_line, cursor_column); }

std::vector<CharRange> selection_ranges(const Buffer& buffer, std::span<const Selection> selections) {
  std::vector<CharRange> ranges;
  for (const Selection& s : selections) {
    uint64_t a = buffer.offset_of(s.anchor.line, s.anchor.column);
    uint64_t h = buffer.offset_of(s.head.line, s.head.column);
    // A selection whose ends meet holds no text and is left out; a backward one has its ends
    // swapped.
    if (a != h) ranges.push_back({std::min(a, h), std::max(a, h)});
  }
  return ranges;
}

bool EditingState::replace_selections(std::string_view text) {
  std::vector<CharRange> ranges = selection_ranges(buffer, selections);
  if (ranges.empty()) return false;
  std::stable_sort(ranges.begin(), ranges.end(), [](const CharRange& a, const CharRange& b) { return a.start < b.start; });
  std::vector<CharRange> merged;
  for (const CharRange& r : ranges) {
    // apply_edits() stops the program on overlapping ranges, so [1, 4) and [3, 6) become [1, 6).
    // Ranges that only touch stay apart, and each gets its own copy of the text.
    if (!merged.empty() && r.start < merged.back().end) {
      merged.back().end = std::max(merged.back().end, r.end);
    } else {
      merged.push_back(r);
    }
  }
  uint64_t n = count_chars(text);
  std::vector<uint64_t> ends;
  std::vector<BufferEdit> edits;
  uint64_t removed_before = 0;
  for (size_t i = 0; i < merged.size(); ++i) {
    // Where this replacement will end in the new text. With "xy" put over [2, 5) and [8, 9), the
    // first ends at 2 + 2 = 4 and the second at 8 + 4 - 3 = 9.
    ends.push_back(merged[i].start + n * (i + 1) - removed_before);
    removed_before += merged[i].end - merged[i].start;
    edits.push_back({merged[i].start, merged[i].end, text});
  }
  buffer.apply_edits(edits);
  extra_cursors.clear();
  selections.clear();
  // The main cursor goes to the last range in the text, wherever it was before.
  Position primary = buffer.position_of_offset(ends.back());
  for (size_t i = 0; i + 1 < ends.size(); ++i) {
    Position p = buffer.position_of_offset(ends[i]);
    // Touching ranges replaced by nothing end at one place, so a cursor there would repeat the
    // main one.
    if (p != primary) extra_cursors.push_back(p);
  }
  cursor_line = primary.line;
  cursor_column = primary.column;
  clamp_cursor();
  return true;
}

// The result ascends without repeats, as the callers' shift sums need: cursors that meet make a
// single edit.
std::vector<uint64_t> EditingState::cursor_offsets() const {
  std::vector<uint64_t> offsets;
  for (const Position& c : extra_cursors) offsets.push_back(buffer.offset_of(c.line, c.column));
  offsets.push_back(cursor_offset());
  // By offset, not by position: around a lone CR two positions can name one offset.
  std::ranges::sort(offsets);
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  return offsets;
}

bool EditingState::type_text(std::string_view text) {
  if (text.empty()) return false;
  if (replace_selections(text)) return true;
  uint64_t primary = cursor_offset();
  std::vector<uint64_t> offsets = cursor_offsets();
  std::vector<BufferEdit> edits;
  for (uint64_t o : offsets) edits.push_back({o, o, text});
  buffer.apply_edits(edits);
  uint64_t n = count_chars(text);
  // The number of cursors before the main one. With cursors at 2, 5 and 9, the main one at 5 and
  // one char typed, it is 1, so the main cursor moves to 5 + 1 * 2 = 7.
  auto below = static_cast<uint64_t>(std::ranges::lower_bound(offsets, primary) - offsets.begin());
  // Every kind of line break in the text moves the cursor, not only "\n".
  Position moved = buffer.position_of_offset(primary + n * (below + 1));
  extra_cursors = shifted_cursor_positions(buffer, offsets, primary, n, moved);
  cursor_line = moved.line;
  cursor_column = moved.column;
  return true;
}

bool EditingState::delete_char(bool backward) {
  if (replace_selections({})) return true;
  uint64_t p = cursor_offset();
  std::vector<uint64_t> offsets = cursor_offsets();
  const Rope& text = buffer.rope();
  uint64_t count = buffer.char_count();
  std::vector<BufferEdit> edits;
  // offset_of() never lands inside a "\r\n", so the ranges of different cursors can touch but not
  // overlap. They also come out sorted, as shifted_by_removals() needs.
  for (uint64_t o : offsets) {
    // A "\r\n" goes as one unit: half of it would leave a stray CR that still breaks the line.
    if (backward && o > 0) {
      edits.push_back({o >= 2 && crlf_at(text, o - 2) ? o - 2 : o - 1, o, {}});
    } else if (!backward && o < count) {
      edits.push_back({o, crlf_at(text, o) ? o + 2 : o + 1, {}});
    }
  }
  // Each cursor is at the edge of the text it would delete towards, so no undo step is made.
  if (edits.empty()) return false;
  buffer.apply_edits(edits);
  Position primary = buffer.position_of_offset(shifted_by_removals(p, edits));
  extra_cursors.clear();
  for (uint64_t o : offsets) {
    Position moved = buffer.position_of_offset(shifted_by_removals(o, edits));
    // Cursors can fall together: deleting backward from 3 and 4 leaves both at 2. The offsets
    // ascend, so comparing with the last one kept finds repeats.
    if (moved == primary || (!extra_cursors.empty() && extra_cursors.back() == moved)) continue;
    extra_cursors.push_back(moved);
  }
  cursor_line = primary.line;
  cursor_column = primary.column;
  return true;
}

bool EditingState::undo_redo(bool redo) {
  if (!(redo ? buffer.redo() : buffer.undo())) return false;
  Position p = buffer.position_of_offset(std::min(buffer.restore_offset(), buffer.char_count()));
  cursor_line = p.line;
  cursor_column = p.column;
  // The other cursors and the selections were positions in the text that has just been replaced.
  extra_cursors.clear();
  selections.clear();
  return true;
}

bool cmp_positions_by_offset(const Buffer& buffer, const Position& a, const Position& b) {
  return buffer.offset_of(a.line, a.column) < buffer.offset_of(b.line, b.column);
}

// Expects `buffer` to hold the new text but `offsets` to be the old ones, sorted and without
// repeats. The cursor at index k has k + 1 inserts up to and including its own: for offsets 2, 5
// and 9 and one char, the last moves to 12.
std::vector<Position> shifted_cursor_positions(const Buffer& buffer, std::span<const uint64_t> offsets,
                                               uint64_t primary_offset, uint64_t inserted_chars,
                                               const Position& new_primary) {
  std::vector<Position> out;
  for (size_t k = 0; k < offsets.size(); ++k) {
    if (offsets[k] == primary_offset) continue;
    Position p = buffer.position_of_offset(offsets[k] + inserted_chars * (k + 1));
    if (p != new_primary) out.push_back(p);
  }
  return out;
}

}  // namespace vyr
