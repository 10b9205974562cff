#pragma once

// The display rows of a diff text in the git diff screen's two layouts, and the history step
// that picks the screen's next source.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "git/records.hpp"

namespace vyr {

// Every row of `text`, both line counters starting at 0 (numbers mean something from the first
// hunk header on).
std::vector<DiffRow> diff_rows_from_text(std::string_view text);

// "+", "-" or " " before a row's text; hunk headers have none.
std::string_view diff_row_sign(DiffRowKind kind);

// One half of a split row: the old side on the left, the new side on the right. Removed rows fill
// only the left, added rows only the right; every row keeps its own line.
struct DiffHalf {
  std::optional<uint64_t> line;
  std::string_view text;
  DiffRowKind kind = DiffRowKind::Context;
};

struct SplitDiffRow {
  std::optional<DiffHalf> left;
  std::optional<DiffHalf> right;
  bool spans = false;  // a hunk header across both columns, drawn from the row itself
};

SplitDiffRow split_diff_row(const DiffRow& row);

// The column a row was picked in: the old (left) or new (right) half of the split layout, the one
// column of the unified layout, or none.
enum class DiffSide : uint8_t { Old = 0, New = 1, Unified = 2, None = 3 };

// Whether the column `side` shows the text of a row of `kind`: hunk headers belong to no column.
bool diff_side_shows(DiffSide side, DiffRowKind kind);

// The texts of the rows from the lower to the higher of `anchor` and `head` (cut at the last row)
// that column `side` shows, one per line.
std::string diff_selection_text(const std::vector<DiffRow>& rows, uint64_t anchor, uint64_t head, DiffSide side);

// How many rows of text a diff body may scroll past: lines at line feeds, a final line feed
// opening no further line.
uint64_t diff_text_line_count(std::string_view text);

// The rows of one file's text, parsed once: the screen asks for them every frame and on every
// copy, while the files stay until the next load. `forget` must follow every replacement of the
// files.
class DiffRowsMemo {
 public:
  const std::vector<DiffRow>& rows(uint64_t file_index, const DiffFile& file);
  void forget();

 private:
  std::optional<uint64_t> file_index_;
  std::vector<DiffRow> rows_;
};

// Where one step through history leads from the working tree (no selection) or from history entry
// `selection`: the new selection (none again meaning the working tree), or no step at all when it
// goes nowhere. `leaving_branch` is set when the step replaces a branch comparison: older then
// goes to the newest commit, newer to the working tree.
struct HistoryStep {
  std::optional<uint64_t> selection;
};
std::optional<HistoryStep> step_history(std::optional<uint64_t> selection, size_t history_size, bool older,
                                        bool leaving_branch);

}  // namespace vyr
