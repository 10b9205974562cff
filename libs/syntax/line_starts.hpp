#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vyr {

// Byte offsets where lines start: 0 and the offset after every "\n" (a text ending in "\n"
// therefore has a last, empty line). These are the parser's rows.
std::vector<uint64_t> line_starts(std::string_view text);

struct ByteRange {
  uint64_t start = 0;
  uint64_t end = 0;

  bool operator==(const ByteRange&) const = default;
};

// The bytes of line `index`, without a trailing "\n" or "\r\n" (nor a "\r" ending the text);
// none when the line does not exist. `starts` may follow any line rule whose lines begin at
// these offsets, so a caller with more break characters than "\n" passes its own starts.
std::optional<ByteRange> line_byte_range(std::string_view text, std::span<const uint64_t> starts,
                                         uint64_t index);

// The 0-based line holding `byte` (the last line for offsets at or past the end).
uint64_t line_of_byte(std::span<const uint64_t> starts, uint64_t byte);

}  // namespace vyr
