#pragma once

// What switching to a branch would bring: its tip, the commits HEAD lacks, the files it changes
// since the merge base with their (bounded) diffs, and the local edits a switch would collide with.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "git/records.hpp"

namespace vyr {

struct PreviewCommit {
  std::string short_id;
  std::string author;
  std::string age;
  std::string subject;
};

inline constexpr size_t kPreviewCommitLimit = 50;
inline constexpr const char* kNoMergeBase = "No merge base; histories are unrelated";

// Immutable once built; shared between the cache, the shown preview and a branch diff request.
struct BranchPreview {
  std::string head_id;
  std::string target_id;
  std::vector<PreviewCommit> commits;  // newest first, at most kPreviewCommitLimit
  std::vector<DiffFile> files;         // merge base to tip
  std::vector<std::string> conflicts;  // local changes the branch also changes, sorted, unique
  // Paths that differ between HEAD and the tip, sorted: what a switch rewrites, which the window
  // checks its unsaved buffers against.
  std::vector<std::string> changed_paths;
  std::string tip_author;
  std::string tip_age;
  std::optional<std::string> upstream;
  std::optional<std::string> message;
  uint64_t ahead = 0;
  uint64_t behind = 0;
  uint64_t commit_total = 0;
  bool is_current = false;
  bool truncated = false;
};

using SharedBranchPreview = std::shared_ptr<const BranchPreview>;

// The newest preview of each full ref; a preview is reused while neither HEAD nor the branch moved.
using BranchPreviewCache = std::map<std::string, SharedBranchPreview>;

// Builds the preview of `full_ref` in the repository of `root`, or returns the cached one when
// HEAD and the branch still point where they did. Errors are git's messages; a stop request
// between git steps ends it with an empty error, which nobody shows.
std::expected<SharedBranchPreview, std::string> build_branch_preview(const std::filesystem::path& root,
                                                                     const std::string& full_ref,
                                                                     const BranchPreviewCache& cache,
                                                                     std::stop_token stop = {});

}  // namespace vyr
