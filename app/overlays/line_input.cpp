/*
 * Keeps a query's cursor and selection as char indexes and converts such an index to a byte offset
 * where text is cut. Every move ends in set_cursor, which holds the head within the text.
 */
#include "overlays/line_input.hpp"

#include <algorithm>
#include <limits>

#include "base/utf8.hpp"

namespace vyr {

// Counts only bytes that start a char: in "a€b" index 2 skips the two continuation bytes of "€"
// and returns byte 4.
size_t utf8_byte_offset(std::string_view text, uint64_t index) {
  uint64_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (is_utf8_continuation(static_cast<unsigned char>(text[i]))) continue;
    if (seen++ == index) return i;
  }
  return text.size();
}

void LineInput::set_cursor(uint64_t position, bool extend) {
  if (!extend) {
    anchor.reset();
  } else if (!anchor) {
    anchor = head;
  }
  head = std::min(position, count_chars(text));
}

void LineInput::move_cursor(bool rightward, bool extend) {
  if (anchor && !extend && *anchor != head) {
    set_cursor(rightward ? std::max(*anchor, head) : std::min(*anchor, head), false);
    return;
  }
  if (rightward) {
    set_cursor(head == std::numeric_limits<uint64_t>::max() ? head : head + 1, extend);
  } else {
    set_cursor(head == 0 ? 0 : head - 1, extend);
  }
}

std::optional<std::pair<uint64_t, uint64_t>> LineInput::selection() const {
  if (!anchor || *anchor == head) return std::nullopt;
  return std::pair{std::min(*anchor, head), std::max(*anchor, head)};
}

}  // namespace vyr
