#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "buffer/buffer.hpp"
#include "buffer/text_util.hpp"

namespace vyr {

// An anchor and a head in either order; empty (and ignored) when both give the same offset.
struct Selection {
  Position anchor;
  Position head;
  friend bool operator==(const Selection&, const Selection&) = default;
};

// The cursors and selections of a window bundled with its active buffer for one operation. The
// caller moves its lists in and takes them back afterwards.
struct EditingState {
  std::vector<Position> extra_cursors;
  std::vector<Selection> selections;
  Buffer& buffer;
  uint64_t cursor_line = 1;    // primary cursor, 1-based
  uint64_t cursor_column = 1;  // 1-based, in chars

  // Clamps the primary cursor into the text (a 0 counts as 1).
  void clamp_cursor();
  uint64_t cursor_offset() const;
  // Replaces every selection (overlapping ones merged) with `text` in one undo step and leaves a
  // cursor after each replacement; false when there is no non-empty selection.
  bool replace_selections(std::string_view text);
  // Typing: replaces the selections when there are any, else inserts `text` at every cursor, in
  // one undo step; each cursor ends after its copy. False when `text` is empty.
  bool type_text(std::string_view text);
  // Backspace (backward) or Delete at every cursor in one undo step; a "\r\n" goes as one unit.
  // Deletes only the selections when there are any. False when nothing changed.
  bool delete_char(bool backward);
  // Undo (or redo); the single remaining cursor goes to the start of the change.
  bool undo_redo(bool redo);

 private:
  // The offsets of every cursor, the primary among them, ascending and without repeats.
  std::vector<uint64_t> cursor_offsets() const;
};

// The non-empty selections as (min, max) char ranges of `buffer`, in list order.
std::vector<CharRange> selection_ranges(const Buffer& buffer, std::span<const Selection> selections);

// Whether `a` converts to a smaller offset than `b`.
bool cmp_positions_by_offset(const Buffer& buffer, const Position& a, const Position& b);

// The new extra cursors after `inserted_chars` chars were typed at every offset of `offsets`
// (ascending; one of them the old primary offset): each moves by the text inserted up to and at
// it; the old primary and anything landing on `new_primary` are left out.
std::vector<Position> shifted_cursor_positions(const Buffer& buffer, std::span<const uint64_t> offsets,
                                               uint64_t primary_offset, uint64_t inserted_chars,
                                               const Position& new_primary);

}  // namespace vyr
