#pragma once

// What the window holds of git: status, marks and blame of the active file, the branch picker and
// the diff screen. The records themselves come from libs/git.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "base/generation.hpp"
#include "git/branch_preview.hpp"
#include "git/branches.hpp"
#include "git/diff_rows.hpp"
#include "git/records.hpp"
#include "ui/scroll_handle.hpp"

namespace vyr {

// The branch picker's counts and preview. Rebuilt on every opening but for the generations, which
// grow so that work started for an earlier opening or an earlier selection is dropped.
struct BranchPreviewState {
  std::optional<std::string> selected_ref;  // full ref of the branch shown or being built
  std::optional<std::string> preview_error;
  BranchPreviewCache preview_cache;  // the newest preview of each ref
  std::map<std::string, AheadBehind> branch_counts;
  uint64_t preview_file_row = 0;
  uint64_t preview_generation = 0;
  uint64_t counts_generation = 0;
  SharedBranchPreview shown_preview;
  std::optional<std::filesystem::path> work_tree;  // git names paths relative to it
  bool preview_focus = false;                      // Up and Down move in the preview's file list
  bool preview_loading = false;
  // One preview job runs at a time, so a row never has more than one git process. Leaving a row
  // stops its job between git steps; the newest selection starts once it has ended.
  bool preview_job_running = false;
  uint64_t job_generation = 0;  // the preview generation of the last job started
  std::stop_source preview_job_stop;
  std::stop_source counts_job_stop;
  bool switch_running = false;  // git is switching; another Enter waits for it
  // The selected file's diff rows, parsed once per preview and file.
  SharedBranchPreview rows_of;
  DiffRowsMemo preview_rows;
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
  // No status has arrived yet for a workspace that will be read: the explorer says it is loading
  // rather than that there is no repository.
  bool git_status_loading = false;
  // The status paths are relative to this work tree; the workspace root lies at
  // git_root_in_work_tree in it.
  std::filesystem::path git_work_tree;
  std::string git_root_in_work_tree;
  std::string git_head_id;  // HEAD's commit when the status was read; empty before the first commit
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
  // The picker asked for while its listing is read: it opens when the listing arrives unless a
  // later request, another overlay or Escape came first.
  uint64_t branch_listing_request = 0;
  bool branch_listing_pending = false;
};

// Where the diff screen's files come from when no branch comparison is shown: the work tree
// (against HEAD or a base revision) or one commit of the history.
struct DiffSource {
  std::optional<std::string> base;
  std::optional<std::string> commit;
  bool operator==(const DiffSource&) const = default;
};

struct DiffScreenState {
  std::optional<std::string> diff_base;
  std::optional<BranchComparison> branch_comparison;
  std::optional<BranchComparison> shown_comparison;  // the comparison diff_files came from, if any
  std::optional<DiffSource> shown_source;            // or the source they came from
  // The file to select once the files being read arrive (work-tree relative), if any.
  std::optional<std::string> diff_select_on_load;
  std::vector<HistoryEntry> commit_history;
  uint64_t history_generation = 0;  // wraps; a history read for an older request is dropped
  std::optional<uint64_t> history_selection;
  std::vector<DiffFile> diff_files;
  std::optional<std::string> diff_error;
  std::optional<std::string> diff_loading;  // the files are being read, and nothing is shown meanwhile
  uint64_t diff_file_index = 0;
  uint64_t diff_first_row = 0;
  float diff_scroll_y = 0.0f;
  bool diff_split = false;
  DiffPoint diff_press;
  DiffSelection diff_selection;
  uint64_t diff_load_generation = 0;    // wraps; files read for an older request are dropped
  DiffRowsMemo diff_rows_memo;          // rows of the selected file; forgotten whenever diff_files is replaced
  ui::ScrollHandle diff_file_scroll;    // the file list's
  ui::ScrollHandle diff_body_scroll;    // the diff body's, for its height
};

}  // namespace vyr
