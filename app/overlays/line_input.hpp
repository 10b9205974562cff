#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vyr {

// Byte offset of char `index` in UTF-8 text; the text's size past its last char.
size_t utf8_byte_offset(std::string_view text, uint64_t index);

// The single-line cursor of an overlay query; indexes count chars, never bytes.
struct LineInput {
  std::optional<uint64_t> anchor;
  std::string text;
  uint64_t head = 0;

  // With extend an unset anchor becomes the old head; without it the anchor is dropped.
  void set_cursor(uint64_t position, bool extend);
  // A selection collapses to its edge before the cursor moves on.
  void move_cursor(bool rightward, bool extend);
  // (start, end) of a non-empty selection.
  std::optional<std::pair<uint64_t, uint64_t>> selection() const;
};

}  // namespace vyr
