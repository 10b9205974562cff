#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "buffer/rope.hpp"

namespace vyr {

// A half-open range of char (or UTF-16) indexes.
struct CharRange {
  uint64_t start = 0;
  uint64_t end = 0;
  friend bool operator==(const CharRange&, const CharRange&) = default;
};

// `s` without ASCII white space at either end.
std::string_view trim_white_space(std::string_view s);

// Chars [start, end) of `s`, cut short at its end; empty when start >= end.
std::string char_range_text(std::string_view s, uint64_t start, uint64_t end);

// "_", ASCII letters and digits, and chars that are Alphabetic or numeric (Nd, Nl, No).
bool is_word_char(char32_t c);

// A word char whose ASCII-ness (ASCII letter, digit or "_") equals `ascii`.
bool same_word_class(bool ascii, char32_t c);

// The word around char index `i`, or none when `i` is past the end or not on a word char. Runs of
// non-ASCII word chars are split by the ICU word break rules; the fallback is the one char at `i`.
std::optional<CharRange> word_range_at(std::string_view s, uint64_t i);

// UTF-16 units of the first `n` chars of `s`.
uint64_t utf16_len_of_chars(std::string_view s, uint64_t n);

// The index of the char holding UTF-16 offset `u` (the char count at or past the end).
uint64_t char_index_for_utf16(std::string_view s, uint64_t u);

// A range of UTF-16 units as chars; a reversed range gives the empty range at its start.
CharRange char_range_for_utf16(std::string_view s, uint64_t a, uint64_t b);

// The same over a rope, in O(log n): an input method asks on every frame, and the text may be large.
// Ranges in either direction; a reversed range gives the empty range at its start.
uint64_t utf16_len_of_chars(const Rope& text, uint64_t n);
CharRange utf16_range_for_chars(const Rope& text, uint64_t a, uint64_t b);
CharRange char_range_for_utf16(const Rope& text, uint64_t a, uint64_t b);

}  // namespace vyr
