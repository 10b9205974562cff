/*
 * Validates, decodes and encodes UTF-8 by hand. Validation, decoding and lossy conversion all step
 * through the input with one sequence scanner, which returns how many bytes to take and whether
 * they are well formed, so they can't disagree about where an ill-formed prefix ends. Encoding
 * works on its own, from the size of the code point.
 */
#include "base/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace vyr {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Sequence {
  size_t length = 1;  // bytes taken: the whole sequence, or the maximal invalid prefix
  bool valid = false;
};

// Allowed range of the second byte after each lead byte (Unicode table 3-7).
struct LeadRule {
  // Zero marks a byte that can't start a multi-byte sequence.
  size_t length;
  uint8_t second_lo;
  uint8_t second_hi;
};

LeadRule lead_rule(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  // Has to be tested before the E1 to EF range, which also contains 0xED; its lower limit of 0x9F
  // shuts out surrogates.
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// Requires at < s.size(). The length returned is at least 1, so callers that add it always move
// on.
Sequence next_sequence(std::string_view s, size_t at) {
  const auto lead = static_cast<uint8_t>(s[at]);
  if (lead < 0x80) return {1, true};
  const LeadRule rule = lead_rule(lead);
  if (rule.length == 0) return {1, false};
  for (size_t i = 1; i < rule.length; ++i) {
    if (at + i >= s.size()) return {i, false};
    const auto byte = static_cast<uint8_t>(s[at + i]);
    const uint8_t lo = i == 1 ? rule.second_lo : 0x80;
    const uint8_t hi = i == 1 ? rule.second_hi : 0xBF;
    // The offending byte isn't consumed. In E2 82 'x' the check fails at i = 2, so two bytes form
    // the prefix and 'x' is read afresh.
    if (byte < lo || byte > hi) return {i, false};
  }
  return {rule.length, true};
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
      // Each ASCII byte has its top bit clear, so one mask tests all eight, whatever the byte
      // order.
      if ((word & 0x8080808080808080ULL) != 0) break;
      i += 8;
    }
    if (i >= n) break;
    const Sequence seq = next_sequence(text, i);
    if (!seq.valid) return false;
    i += seq.length;
  }
  return true;
}

// pos must be below text.size(); it moves past the sequence, or past the invalid prefix.
char32_t decode_utf8(std::string_view text, size_t& pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  const Sequence seq = next_sequence(text, pos);
  pos += seq.length;
  if (!seq.valid) return kReplacement;
  switch (seq.length) {
    case 1: return p[0];
    // For C3 A9 this gives (0x03 << 6) | 0x29 = 0xE9.
    case 2: return (static_cast<char32_t>(p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    case 3: return (static_cast<char32_t>(p[0] & 0x0Fu) << 12) | (static_cast<char32_t>(p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    default:
      return (static_cast<char32_t>(p[0] & 0x07u) << 18) | (static_cast<char32_t>(p[1] & 0x3Fu) << 12) | (static_cast<char32_t>(p[2] & 0x3Fu) << 6) |
             (p[3] & 0x3Fu);
  }
}

std::vector<char32_t> collect_chars(std::string_view text) {
  std::vector<char32_t> chars;
  // An upper bound, since each character uses up at least one byte.
  chars.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) chars.push_back(decode_utf8(text, pos));
  return chars;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+20AC becomes E2 82 AC.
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

std::string utf8_lossy(std::string_view bytes) {
  // Well-formed stretches are copied whole; only non-ASCII bytes need checking.
  std::string out;
  out.reserve(bytes.size());
  // Everything before this index is already in out. For 'a' FF 'b', the bad byte at 1 flushes "a",
  // adds U+FFFD and sets this to 2; the final append adds "b".
  size_t copied_to = 0;
  for (size_t at = 0; at < bytes.size();) {
    if (static_cast<uint8_t>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    const Sequence seq = next_sequence(bytes, at);
    if (!seq.valid) {
      out.append(bytes.substr(copied_to, at - copied_to));
      out += "\xEF\xBF\xBD";
      copied_to = at + seq.length;
    }
    at += seq.length;
  }
  out.append(bytes.substr(copied_to));
  return out;
}

}  // namespace vyr
