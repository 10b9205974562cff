#pragma once

// The changed files behind the git diff screen: one commit of HEAD's history against its first
// parent, a branch against its merge base with another revision, and the history itself.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "git/records.hpp"

namespace vyr {

inline constexpr size_t kCommitHistoryLimit = 200;

// Commits reachable from HEAD, HEAD first and every commit before its parents, at most `limit`.
std::expected<std::vector<HistoryEntry>, std::string> load_commit_history(const std::filesystem::path& root,
                                                                          size_t limit = kCommitHistoryLimit);

// The files `revision` changed against its first parent (all added for a root commit), renames
// and copies detected, sorted by path. Changes that leave the text as it was are left out.
std::expected<std::vector<DiffFile>, std::string> commit_diff(const std::filesystem::path& root,
                                                              const std::string& revision);

// The files `target` changed since its merge base with `base`, untruncated. Without a merge base
// the error is "No merge base; histories are unrelated".
std::expected<std::vector<DiffFile>, std::string> branch_diff(const std::filesystem::path& root,
                                                              const std::string& base, const std::string& target);

}  // namespace vyr
