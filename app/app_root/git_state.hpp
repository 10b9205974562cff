#pragma once

// Git records as the window holds them; the git integration fills and extends them.

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vyr {

enum class FileStatus : uint8_t {
  Added = 0,
  Modified = 1,
  Deleted = 2,
  Renamed = 3,
  Copied = 4,
  Conflicted = 5,
  TypeChanged = 6,
  Other = 7,
};

struct GitStatus {
  std::string branch;
  std::map<std::string, FileStatus> files;  // tab key -> merged status
};

enum class LineMark : uint8_t { Added, Modified, Deleted };

struct CommitInfo {
  std::string short_id;  // 7 hexadecimal characters
  std::string summary;
  std::string author;
  std::string date;
  std::string relative_age;
};

struct BlameLine {
  std::string commit_id;
  CommitInfo commit;
  uint64_t line = 0;  // 1-based, in HEAD's version of the file
};

struct Branch {
  std::string name;
  bool remote = false;
  bool current = false;
  std::optional<std::pair<uint64_t, uint64_t>> ahead_behind;
};

struct BranchPreviewState {
  std::optional<std::string> branch;  // the branch shown or being loaded
  uint64_t generation = 0;
  bool loading = false;
};

struct HistoryEntry {
  std::string commit_id;
  CommitInfo commit;
};

struct DiffFile {
  std::string path;
  FileStatus status = FileStatus::Modified;
  uint32_t added = 0;
  uint32_t removed = 0;
  bool binary = false;
  std::string text;
};

struct BranchComparison {
  std::string base_ref;
  std::string target_ref;
  std::string base_label;
  std::string target_label;
};

// A place in the diff body; side 3 marks "absent".
struct DiffPoint {
  uint64_t row = 0;
  uint8_t side = 3;
};

struct DiffSelection {
  DiffPoint anchor;
  DiffPoint head;  // side 3: no head
};

inline constexpr uint64_t kNoGeneration = std::numeric_limits<uint64_t>::max();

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
};

}  // namespace vyr
