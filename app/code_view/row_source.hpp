#pragma once

// Where the colours of visible rows come from: the buffer's syntax tree when it has one, the
// lexical highlighter otherwise (plain text, a language without a grammar, a failed parse).

#include <cstdint>
#include <vector>

#include "buffer/buffer.hpp"
#include "syntax/highlight_class.hpp"

namespace vyr {

// Highlighted rows of lines [first, end) of `buffer`, each of at most the first `max_chars` chars
// of its line; rows[i - first] is line i, lines past the end are empty rows. Only the bytes of
// these rows are read.
std::vector<StyledRow> highlight_rows(const Buffer& buffer, uint64_t first, uint64_t end, uint64_t max_chars);

}  // namespace vyr
