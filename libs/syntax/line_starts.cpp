/*
 * Builds the table of line starts that the two lookups work on: one turns a line index into its
 * byte range, the other a byte offset into its line.
 */
#include "syntax/line_starts.hpp"

#include <algorithm>

namespace vyr {

std::vector<uint64_t> line_starts(std::string_view text) {
  std::vector<uint64_t> starts{0};
  for (size_t p = text.find('\n'); p != std::string_view::npos; p = text.find('\n', p + 1)) {
    starts.push_back(p + 1);
  }
  return starts;
}

std::optional<ByteRange> line_byte_range(std::string_view text, std::span<const uint64_t> starts,
                                         uint64_t index) {
  if (index >= starts.size() || starts[index] > text.size()) {
    return std::nullopt;
  }
  const uint64_t start = starts[index];
  const bool last = index + 1 == starts.size();
  uint64_t end = last ? text.size() : std::min<uint64_t>(starts[index + 1], text.size());
  // A CR is dropped before a line feed or at the end of the last line; a caller's line that ends
  // in a lone CR keeps it.
  bool strip_cr = last;
  if (end > start && text[end - 1] == '\n') {
    --end;
    strip_cr = true;
  }
  if (strip_cr && end > start && text[end - 1] == '\r') {
    --end;
  }
  return ByteRange{start, end};
}

uint64_t line_of_byte(std::span<const uint64_t> starts, uint64_t byte) {
  const auto after = std::upper_bound(starts.begin(), starts.end(), byte);
  return after == starts.begin() ? 0 : static_cast<uint64_t>(after - starts.begin() - 1);
}

}  // namespace vyr
