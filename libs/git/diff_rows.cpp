/*
 * Turns unified diff text into rows, and rows into split halves, signs and copied text.
 * DiffRowsMemo holds the parsed rows of one file at a time, while the free functions keep no
 * state. Stepping through history is separate from the rows and depends on its arguments alone.
 */
#include "git/diff_rows.hpp"

#include <algorithm>

#include "git/readers.hpp"

namespace vyr {

std::vector<DiffRow> diff_rows_from_text(std::string_view text) {
  DiffLineCounters counters;
  return parse_unified_diff_lines(text, counters);
}

std::string_view diff_row_sign(DiffRowKind kind) {
  switch (kind) {
    case DiffRowKind::Added:
      return "+";
    case DiffRowKind::Removed:
      return "-";
    case DiffRowKind::Context:
      return " ";
    case DiffRowKind::Hunk:
      break;
  }
  return "";
}

// The halves view the row's text without copying it, so that text must outlive the result.
SplitDiffRow split_diff_row(const DiffRow& row) {
  switch (row.kind) {
    case DiffRowKind::Hunk:
      return {.spans = true};
    case DiffRowKind::Removed:
      return {.left = DiffHalf{row.old_line, row.text, row.kind}};
    case DiffRowKind::Added:
      return {.right = DiffHalf{row.new_line, row.text, row.kind}};
    case DiffRowKind::Context:
      break;
  }
  return {.left = DiffHalf{row.old_line, row.text, row.kind}, .right = DiffHalf{row.new_line, row.text, row.kind}};
}

bool diff_side_shows(DiffSide side, DiffRowKind kind) {
  switch (kind) {
    case DiffRowKind::Hunk:
      return false;
    case DiffRowKind::Context:
      return side != DiffSide::None;
    case DiffRowKind::Added:
      return side == DiffSide::New || side == DiffSide::Unified;
    case DiffRowKind::Removed:
      return side == DiffSide::Old || side == DiffSide::Unified;
  }
  return false;
}

std::string diff_selection_text(const std::vector<DiffRow>& rows, uint64_t anchor, uint64_t head, DiffSide side) {
  std::string text;
  if (rows.empty()) return text;
  // The early return for no rows keeps `size() - 1` from wrapping. With 4 rows, anchor 5 and head
  // 2 select rows 2 and 3.
  const uint64_t last = std::min<uint64_t>(std::max(anchor, head), rows.size() - 1);
  bool first = true;
  for (uint64_t i = std::min(anchor, head); i <= last; ++i) {
    if (!diff_side_shows(side, rows[i].kind)) continue;
    // A flag rather than `text.empty()`, since a first row that is blank still needs its line
    // feed.
    if (!first) text += '\n';
    text += rows[i].text;
    first = false;
  }
  return text;
}

uint64_t diff_text_line_count(std::string_view text) {
  if (text.empty()) return 0;
  const auto breaks = static_cast<uint64_t>(std::ranges::count(text, '\n'));
  return text.back() == '\n' ? breaks : breaks + 1;
}

// The index alone is the key; a changed text under the same index is not noticed. The returned
// reference shows other rows after a call with another index, and none after `forget`.
const std::vector<DiffRow>& DiffRowsMemo::rows(uint64_t file_index, const DiffFile& file) {
  if (file_index_ != file_index) {
    rows_ = diff_rows_from_text(file.text);
    file_index_ = file_index;
  }
  return rows_;
}

void DiffRowsMemo::forget() {
  file_index_.reset();
  rows_.clear();
}

// The two empty results differ: nullopt means stay put, an empty HistoryStep means go to the
// working tree.
std::optional<HistoryStep> step_history(std::optional<uint64_t> selection, size_t history_size, bool older,
                                        bool leaving_branch) {
  if (leaving_branch) {
    if (!older || history_size == 0) return HistoryStep{};
    return HistoryStep{0};
  }
  if (!selection) {
    if (history_size == 0 || !older) return std::nullopt;
    return HistoryStep{0};
  }
  // Newer from entry 3 gives 2, and from entry 0 the working tree. Older from entry 4 of 5 is
  // capped at 4, so there is no step.
  if (!older) return *selection == 0 ? HistoryStep{} : HistoryStep{*selection - 1};
  const uint64_t last = history_size == 0 ? 0 : history_size - 1;
  const uint64_t next = std::min(*selection + 1, last);
  if (next == *selection) return std::nullopt;
  return HistoryStep{next};
}

}  // namespace vyr
