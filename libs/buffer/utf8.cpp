/*
 * Checks, decodes and encodes UTF-8 one sequence at a time. sequence_len holds the rules for
 * well-formed bytes, so validation and decoding accept the same input: is_valid_utf8 stops at the
 * first bad byte, while decode_utf8 turns it into U+FFFD and goes on. append_utf8 is the reverse
 * of decoding and picks the byte count from the size of the char.
 */
#include "buffer/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace vyr {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed sequence at p[0, n), or 0.
size_t sequence_len(const unsigned char* p, size_t n) {
  // Reads p[0] unchecked, so n must be at least 1.
  unsigned char b = p[0];
  if (b < 0x80) return 1;
  // Leads 0xC0 and 0xC1 are left out since they could only encode chars below 0x80, which take one
  // byte.
  if (b >= 0xC2 && b <= 0xDF) return n >= 2 && is_continuation(p[1]) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (n < 3 || !is_continuation(p[1]) || !is_continuation(p[2])) return 0;
    if (b == 0xE0 && p[1] < 0xA0) return 0;  // overlong
    if (b == 0xED && p[1] > 0x9F) return 0;  // surrogate
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (n < 4 || !is_continuation(p[1]) || !is_continuation(p[2]) || !is_continuation(p[3])) return 0;
    if (b == 0xF0 && p[1] < 0x90) return 0;  // overlong
    if (b == 0xF4 && p[1] > 0x8F) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    // Source text is mostly ASCII: skip it eight bytes at a time.
    while (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, p + i, sizeof word);
      // Only non-ASCII bytes have the top bit set, and the mask is alike in each byte, so byte
      // order doesn't matter.
      if ((word & 0x8080808080808080ULL) != 0) break;
      i += 8;
    }
    if (i >= n) break;
    size_t len = sequence_len(p + i, n - i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

char32_t decode_utf8(std::string_view text, size_t& pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  size_t len = sequence_len(p, text.size() - pos);
  if (len == 0) {
    // One byte is skipped, so a caller's loop moves on and resumes at the next possible lead: E2
    // 82 'a' gives U+FFFD twice, then 'a'.
    ++pos;
    return kReplacement;
  }
  pos += len;
  switch (len) {
    case 1: return p[0];
    case 2: return (static_cast<char32_t>(p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    // E2 82 AC gives 0x2000 | 0x80 | 0x2C = U+20AC.
    case 3: return (static_cast<char32_t>(p[0] & 0x0Fu) << 12) | (static_cast<char32_t>(p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    default:
      return (static_cast<char32_t>(p[0] & 0x07u) << 18) | (static_cast<char32_t>(p[1] & 0x3Fu) << 12) | (static_cast<char32_t>(p[2] & 0x3Fu) << 6) |
             (p[3] & 0x3Fu);
  }
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace vyr
