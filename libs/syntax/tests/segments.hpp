#pragma once

#include <ostream>
#include <string>

#include "syntax/highlight_class.hpp"

namespace vyr {

// Readable failures: a segment prints as its class number and quoted text.
inline void PrintTo(const StyledSegment& segment, std::ostream* out) {
  *out << static_cast<int>(segment.class_) << ":\"" << segment.text << '"';
}

}  // namespace vyr
