#pragma once

// The status of the repository that holds a workspace: branch label, per-path statuses,
// working-tree line totals and the distance to the upstream.

#include <git2.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "git/records.hpp"

namespace vyr {

using PathStatusMap = std::map<std::string, FileStatus>;

// Records one status report for `path`, combined with an earlier report for the same path: a
// conflict wins, additions and deletions over a change make a modification, a rename, copy or
// type change stays, and an "other" takes whatever comes.
void merge_path_status(PathStatusMap& map, const std::string& path, FileStatus status);

// One status walk: HEAD against the index, the index against the work tree and the untracked
// files (file by file), each report merged with merge_path_status.
std::expected<PathStatusMap, std::string> status_walk(git_repository* repo);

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
};

// Everything the window shows about the repository that holds `workspace_root`.
RepositorySummary read_repository_summary(const std::filesystem::path& workspace_root);

}  // namespace vyr
