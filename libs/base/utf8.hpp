#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_count.hpp"

namespace vyr {

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Decodes the char at `pos` and advances past it. An ill-formed sequence gives U+FFFD and advances
// past its maximal invalid prefix, the same rule as utf8_lossy.
char32_t decode_utf8(std::string_view text, size_t& pos);

// Where the char starting at `pos` ends, under decode_utf8's rule.
inline size_t next_char_start(std::string_view text, size_t pos) {
  decode_utf8(text, pos);
  return pos;
}

// A byte that continues a UTF-8 sequence rather than starting one.
inline bool is_utf8_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Chars of valid UTF-8 text: the bytes that start a sequence.
inline uint64_t count_chars(std::string_view text) {
  return count_bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                     [](unsigned char b) { return !is_utf8_continuation(b); });
}

// The longest prefix of `text` of at most `max_bytes` bytes that does not end inside a char.
inline std::string_view utf8_head(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  size_t end = max_bytes;
  while (end > 0 && is_utf8_continuation(static_cast<unsigned char>(text[end]))) --end;
  return text.substr(0, end);
}

// The chars (Unicode scalar values) of UTF-8 text, under decode_utf8's rule.
std::vector<char32_t> collect_chars(std::string_view text);

void append_utf8(std::string& out, char32_t c);

// Valid UTF-8 as it is; each maximal invalid subsequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace vyr
