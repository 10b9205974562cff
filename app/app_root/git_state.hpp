#pragma once

// What the window holds of git: status, marks and blame of the active file, the branch picker and
// the diff screen. The records themselves come from libs/git.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/generation.hpp"
#include "git/diff_rows.hpp"
#include "git/records.hpp"
#include "ui/scroll_handle.hpp"

namespace vyr {

struct BranchPreviewState {
  std::optional<std::string> branch;  // the branch shown or being loaded
  uint64_t generation = 0;
  bool loading = false;
};

// A place in the diff body; side None marks "absent".
struct DiffPoint {
  uint64_t row = 0;
  DiffSide side = DiffSide::None;
};

struct DiffSelection {
  DiffPoint anchor;
  DiffPoint head;  // side None: no selection
};

// Repository status and the active file's marks and blame.
struct GitState {
  std::optional<GitStatus> git_status;
  std::optional<std::pair<uint64_t, uint64_t>> git_ahead_behind;
  uint32_t git_added = 0;
  uint32_t git_removed = 0;
  uint64_t git_generation = 0;  // saturates at its maximum
  std::string git_info_path;
  uint64_t git_info_generation = kNoGeneration;
  bool git_info_blame = false;
  std::vector<std::pair<uint64_t, LineMark>> line_marks;
  std::vector<BlameLine> blame_lines;
  bool inline_blame = false;
  // The status refresh runs in the background, one at a time; a request meanwhile runs after it.
  // Its result applies only to the workspace it was started for (the epoch grows with each one).
  bool git_refresh_running = false;
  bool git_refresh_due = false;
  uint64_t git_workspace_epoch = 0;
};

struct BranchPickerState {
  std::vector<Branch> branches;
  BranchPreviewState branch_preview;
};

struct DiffScreenState {
  std::optional<std::string> diff_base;
  std::optional<BranchComparison> branch_comparison;
  std::vector<HistoryEntry> commit_history;
  std::optional<uint64_t> history_selection;
  std::vector<DiffFile> diff_files;
  std::optional<std::string> diff_error;
  uint64_t diff_file_index = 0;
  uint64_t diff_first_row = 0;
  float diff_scroll_y = 0.0f;
  bool diff_split = false;
  DiffPoint diff_press;
  DiffSelection diff_selection;
  uint64_t branch_diff_generation = 0;  // wraps
  DiffRowsMemo diff_rows_memo;          // rows of the selected file; forgotten whenever diff_files is replaced
  ui::ScrollHandle diff_file_scroll;    // the file list's
};

}  // namespace vyr
