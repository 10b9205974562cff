#pragma once

// Where the colours of visible rows come from. The lexical highlighter needs no state across
// lines, so rows of an earlier range stay valid while the text is unchanged.

#include <cstdint>
#include <vector>

#include "buffer/buffer.hpp"
#include "syntax/highlight_class.hpp"

namespace vyr {

// Highlighted rows of lines [first, end) of `buffer`.
std::vector<StyledRow> highlight_rows(const Buffer& buffer, uint64_t first, uint64_t end);

}  // namespace vyr
