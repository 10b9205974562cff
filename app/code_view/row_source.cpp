#include "code_view/row_source.hpp"

#include <algorithm>
#include <string>

#include "syntax/tree_highlight.hpp"
#include "syntax/ts_handles.hpp"

namespace vyr {
namespace {

uint64_t line_start_byte(const Rope& rope, uint64_t line) { return rope.char_to_byte(rope.line_to_char(line)); }

// Rows of lines [from, to), all read in one slice.
std::vector<StyledRow> highlight_whole_lines(const Buffer& buffer, uint64_t from, uint64_t to) {
  const Rope& rope = buffer.rope();
  const uint64_t lines = rope.len_lines();
  const uint64_t start_byte = line_start_byte(rope, from);
  // The next line's start too, so the window's last line keeps a lone CR that ends it.
  std::vector<uint64_t> starts;
  for (uint64_t line = from; line < std::min(to + 1, lines); ++line) {
    starts.push_back(line_start_byte(rope, line) - start_byte);
  }
  const uint64_t end_char = to < lines ? rope.line_to_char(to) : rope.len_chars();
  const std::string text = rope.slice(rope.line_to_char(from), end_char);
  const TSTree* tree = buffer.tree();
  return tree != nullptr ? highlight_lines_with_tree(text, start_byte, starts, ts_tree_root_node(tree),
                                                     buffer.language(), 0, to - from)
                         : highlight_lines_lexically(text, starts, buffer.language(), 0, to - from);
}

// The row of the first `chars` chars of a longer line: tree leaves are clipped to them.
StyledRow highlight_line_start(const Buffer& buffer, uint64_t line, uint64_t chars) {
  const Rope& rope = buffer.rope();
  const std::string text = buffer.line_text(line, chars);
  const std::vector<uint64_t> starts{0};
  const TSTree* tree = buffer.tree();
  std::vector<StyledRow> rows =
      tree != nullptr ? highlight_lines_with_tree(text, line_start_byte(rope, line), starts, ts_tree_root_node(tree),
                                                  buffer.language(), 0, 1)
                      : highlight_lines_lexically(text, starts, buffer.language(), 0, 1);
  return std::move(rows.front());
}

}  // namespace

std::vector<StyledRow> highlight_rows(const Buffer& buffer, uint64_t first, uint64_t end, uint64_t max_chars) {
  const uint64_t lines = buffer.rope().len_lines();
  const uint64_t from = std::min(first, lines);
  const uint64_t to = std::clamp(end, from, lines);
  std::vector<StyledRow> rows;
  rows.reserve(end > first ? end - first : 0);
  // Runs of lines short enough to read whole share one slice; a longer line is read only as far as it is drawn.
  for (uint64_t line = from; line < to;) {
    if (buffer.line_len(line) > max_chars) {
      rows.push_back(highlight_line_start(buffer, line, max_chars));
      ++line;
      continue;
    }
    uint64_t stop = line + 1;
    while (stop < to && buffer.line_len(stop) <= max_chars) ++stop;
    for (StyledRow& row : highlight_whole_lines(buffer, line, stop)) rows.push_back(std::move(row));
    line = stop;
  }
  rows.resize(end > first ? end - first : 0);
  return rows;
}

}  // namespace vyr
