#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vyr::ui::utf8 {

struct Decoded {
  char32_t code = 0;
  size_t len = 1;
};

// Decodes the char at `at`; malformed bytes decode as U+FFFD one byte long so callers always advance.
inline Decoded decode(std::string_view s, size_t at) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  uint8_t b0 = byte(at);
  if (b0 < 0x80) return {b0, 1};
  size_t len = b0 >= 0xf0 ? 4 : b0 >= 0xe0 ? 3 : b0 >= 0xc0 ? 2 : 0;
  if (len == 0 || b0 > 0xf4 || at + len > s.size()) return {0xfffd, 1};
  char32_t code = b0 & (0x7f >> len);
  for (size_t i = 1; i < len; ++i) {
    uint8_t b = byte(at + i);
    if ((b & 0xc0) != 0x80) return {0xfffd, 1};
    code = (code << 6) | (b & 0x3f);
  }
  return {code, len};
}

inline size_t next_boundary(std::string_view s, size_t at) { return at + decode(s, at).len; }

}  // namespace vyr::ui::utf8
