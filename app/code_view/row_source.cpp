#include "code_view/row_source.hpp"

#include <algorithm>
#include <string>

#include "syntax/tree_highlight.hpp"
#include "syntax/ts_handles.hpp"

namespace vyr {
namespace {

uint64_t line_start_byte(const Rope& rope, uint64_t line) { return rope.char_to_byte(rope.line_to_char(line)); }

}  // namespace

std::vector<StyledRow> highlight_rows(const Buffer& buffer, uint64_t first, uint64_t end) {
  const Rope& rope = buffer.rope();
  const uint64_t lines = rope.len_lines();
  const uint64_t from = std::min(first, lines);
  const uint64_t to = std::clamp(end, from, lines);
  std::vector<StyledRow> rows;
  if (from < to) {
    const uint64_t start_byte = line_start_byte(rope, from);
    // The next line's start too, so the window's last line keeps a lone CR that ends it.
    std::vector<uint64_t> starts;
    for (uint64_t line = from; line < std::min(to + 1, lines); ++line) {
      starts.push_back(line_start_byte(rope, line) - start_byte);
    }
    const uint64_t end_char = to < lines ? rope.line_to_char(to) : rope.len_chars();
    const std::string text = rope.slice(rope.line_to_char(from), end_char);
    const TSTree* tree = buffer.tree();
    rows = tree != nullptr ? highlight_lines_with_tree(text, start_byte, starts, ts_tree_root_node(tree),
                                                       buffer.language(), 0, to - from)
                           : highlight_lines_lexically(text, starts, buffer.language(), 0, to - from);
  }
  rows.resize(end > first ? end - first : 0);
  return rows;
}

}  // namespace vyr
