#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vyr {

// The colour class of a run of text; the code pane maps each to a palette colour.
enum class HighlightClass : uint8_t {
  Plain = 0,
  Keyword = 1,
  String = 2,
  Comment = 3,
  Number = 4,
  Function = 5,
  Type = 6,
  Macro = 7,
  Attribute = 8,
  Operator = 9,
  Punctuation = 10,
};

// One highlighted run of a line. `class_` because `class` is reserved.
struct StyledSegment {
  std::string text;
  HighlightClass class_ = HighlightClass::Plain;

  bool operator==(const StyledSegment&) const = default;
};

using StyledRow = std::vector<StyledSegment>;

// One classified byte range of the whole text.
struct HighlightSpan {
  uint64_t start = 0;
  uint64_t end = 0;
  HighlightClass class_ = HighlightClass::Plain;

  bool operator==(const HighlightSpan&) const = default;
};

}  // namespace vyr
