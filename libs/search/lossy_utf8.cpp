/*
 * Scans with ICU's decoder and copies the stretches between ill-formed sequences, so well-formed
 * input is copied by the single append after the loop.
 */
#include "search/lossy_utf8.hpp"

#include <unicode/utf8.h>

#include <cstdint>

namespace vyr::search {

// Well-formed stretches are copied whole; only non-ASCII bytes need decoding to be checked.
std::string lossy_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  std::string out;
  out.reserve(bytes.size());
  std::int32_t copied_to = 0;
  for (std::int32_t i = 0; i < length;) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    const auto start = i;
    UChar32 c = 0;
    // Moves `i` past the sequence even when it is ill-formed (negative `c`), so the loop keeps
    // advancing.
    U8_NEXT(s, i, length, c);
    if (c >= 0) continue;
    out.append(bytes.substr(static_cast<std::size_t>(copied_to), static_cast<std::size_t>(start - copied_to)));
    out.append("\xEF\xBF\xBD");
    copied_to = i;
  }
  out.append(bytes.substr(static_cast<std::size_t>(copied_to)));
  return out;
}

}  // namespace vyr::search
