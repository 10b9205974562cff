#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "buffer/language.hpp"
#include "syntax/highlight_class.hpp"

namespace vyr {

// Appends a span for every leaf under `node` that overlaps [window_start, window_end).
// `parent_kind` is the kind of the node's parent, empty for the root; `text` is the text the
// tree was parsed from. Walks with a cursor, so nesting depth costs heap, not stack.
void highlight_node(TSNode node, std::string_view parent_kind, Language language,
                    std::string_view text, uint64_t window_start, uint64_t window_end,
                    std::vector<HighlightSpan>& spans);

// One row per line `first` .. `end` - 1, coloured from the tree, with the lexical highlighter
// filling what no leaf covers. `starts` are the line starts the rows are cut by.
std::vector<StyledRow> highlight_lines_with_tree(std::string_view text,
                                                 std::span<const uint64_t> starts, TSNode root,
                                                 Language language, uint64_t first,
                                                 uint64_t end);

// The same rows from a slice of the parsed text: `text` holds its bytes from `text_start` on,
// and `starts` and the rows are relative to the slice. Lets a caller hand over only the lines
// it shows instead of the whole text.
std::vector<StyledRow> highlight_lines_with_tree(std::string_view text, uint64_t text_start,
                                                 std::span<const uint64_t> starts, TSNode root,
                                                 Language language, uint64_t first,
                                                 uint64_t end);

// The same rows without a tree: each line highlighted lexically, absent lines empty.
std::vector<StyledRow> highlight_lines_lexically(std::string_view text,
                                                 std::span<const uint64_t> starts,
                                                 Language language, uint64_t first,
                                                 uint64_t end);

}  // namespace vyr
