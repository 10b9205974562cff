#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vyr {

// The cursor of a single-line input: a head and, while something is selected, an anchor; both
// char indexes into its text.
struct LineInput {
  std::optional<uint64_t> anchor;
  uint64_t head = 0;

  // One char left or right; without extend a selection collapses to its edge instead.
  void move_cursor(std::string_view text, bool rightward, bool extend);
  // To `index` (at most the text's length), keeping or starting a selection when extending.
  void set_cursor(std::string_view text, uint64_t index, bool extend);
};

}  // namespace vyr
