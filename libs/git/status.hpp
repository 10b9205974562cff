#pragma once

// The status of the repository that holds a workspace: branch label, per-path statuses,
// working-tree line totals and the distance to the upstream.

#include <git2.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "git/records.hpp"
#include "git/status_walk.hpp"

namespace vyr {

// The short name of the branch HEAD points to, also when it has no commit yet; "detached"
// otherwise.
std::string branch_label(git_repository* repo);

// (ahead, behind) of HEAD against its upstream, by `git rev-list` in the work tree; none when
// there is no upstream or anything about the count fails.
std::optional<std::pair<uint64_t, uint64_t>> upstream_distance(const std::filesystem::path& work_tree);

struct RepositorySummary {
  std::optional<GitStatus> status;  // none outside a repository or when the walk failed
  uint32_t added = 0;
  uint32_t removed = 0;
  std::optional<std::pair<uint64_t, uint64_t>> ahead_behind;
  // The work tree the status paths are relative to, and the workspace root's place in it
  // ("" at its top, "sub/dir" below it).
  std::filesystem::path work_tree;
  std::string root_in_work_tree;
  std::string head_id;  // HEAD's commit; empty before the first commit
};

// Everything the window shows about the repository that holds `workspace_root`.
RepositorySummary read_repository_summary(const std::filesystem::path& workspace_root);

}  // namespace vyr
