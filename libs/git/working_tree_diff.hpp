#pragma once

// The files of the work tree that differ from a revision, each with its unified diff.

#include <git2.h>

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "git/records.hpp"
#include "git/status.hpp"

namespace vyr {

using DiffFiles = std::expected<std::vector<DiffFile>, std::string>;

// The changed files of the status walk plus the paths changed between `revision` and HEAD, in
// path order, each compared as the revision has it against the work tree (3 context lines).
// Folder entries (a nested repository, a submodule) are left out; a symbolic link compares by its
// link text.
DiffFiles working_tree_diff_entries(const std::filesystem::path& folder, const std::string& revision);

inline DiffFiles working_tree_diff(const std::filesystem::path& folder) {
  return working_tree_diff_entries(folder, "HEAD");
}

// working_tree_diff over the paths of a status walk already made.
DiffFiles working_tree_diff_of_walk(git_repository* repo, const PathStatusMap& walk);

}  // namespace vyr
