#include "code_view/row_source.hpp"

#include "syntax/lexical.hpp"

namespace vyr {

std::vector<StyledRow> highlight_rows(const Buffer& buffer, uint64_t first, uint64_t end) {
  std::vector<StyledRow> rows;
  rows.reserve(end > first ? end - first : 0);
  for (uint64_t line = first; line < end; ++line) rows.push_back(highlight_line(buffer.line_text(line), buffer.language()));
  return rows;
}

}  // namespace vyr
