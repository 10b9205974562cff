#pragma once

// The repository library's objects behind owning handles, and the few lookups every git reader
// shares. Errors are the library's own texts.

#include <git2.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/c_handle.hpp"

namespace vyr {

using GitRepository = CHandle<git_repository, git_repository_free>;
using GitCommit = CHandle<git_commit, git_commit_free>;
using GitTree = CHandle<git_tree, git_tree_free>;
using GitTreeEntry = CHandle<git_tree_entry, git_tree_entry_free>;
using GitBlob = CHandle<git_blob, git_blob_free>;
using GitObject = CHandle<git_object, git_object_free>;
using GitReference = CHandle<git_reference, git_reference_free>;
using GitStatusList = CHandle<git_status_list, git_status_list_free>;
using GitDiff = CHandle<git_diff, git_diff_free>;
using GitPatch = CHandle<git_patch, git_patch_free>;
using GitBlame = CHandle<git_blame, git_blame_free>;
using GitIndex = CHandle<git_index, git_index_free>;
using GitRevwalk = CHandle<git_revwalk, git_revwalk_free>;
using GitFilterList = CHandle<git_filter_list, git_filter_list_free>;

// Sets up the library's process-wide state once; every entry point calls it first.
void ensure_libgit2();

// The text of the library's last error on this thread, for a call that returned `code`.
std::string libgit2_error(int code);

// The repository that holds `folder`, searching upward from it.
std::expected<GitRepository, std::string> discover_repository(const std::filesystem::path& folder);

// The folders of the repository that holds `folder` (its git folder and, for a linked work tree,
// the shared one) that lie outside `folder`: where HEAD, the index and refs change.
std::vector<std::filesystem::path> repository_folders_outside(const std::filesystem::path& folder);

// The repository's work-tree folder without a trailing "/"; none for a bare repository.
std::optional<std::filesystem::path> work_tree_folder(git_repository* repo);

std::expected<GitCommit, std::string> head_commit(git_repository* repo);
std::expected<GitTree, std::string> commit_tree(git_commit* commit);

// The blob at `path` in `tree` (a leading "/" is ignored); none when the path is not a file there.
std::expected<std::optional<GitBlob>, std::string> blob_at_path(git_repository* repo, git_tree* tree,
                                                                std::string_view path);

std::string_view blob_bytes(git_blob* blob);

// 40 lowercase hexadecimal characters.
std::string oid_text(const git_oid* oid);

// A work-tree file's bytes as git compares them with the repository's: line endings converted as
// core.autocrlf and the path's text and eol attributes say (`path` relative to the work tree).
// Only git's own conversions apply; no configured filter program runs. `repo` should be a handle
// set up by use_work_tree_attributes.
std::expected<std::string, std::string> repository_form(git_repository* repo, const std::string& path,
                                                        std::string content);

// Gives `repo` an empty index of its own, for a handle that reads commits and converts work-tree
// files but never compares with the index. Attributes then come from the work tree's attribute
// files alone, as git takes them for a work-tree file that has them. Without this the library
// would read the whole index into the handle on its first conversion (tens of megabytes on a
// large tree, again for every short-lived handle), and it would also apply the index's copy of
// an attribute file that was edited in the work tree. Git falls back to the index's copy of an
// attribute file that is missing from the work tree; that case is not followed.
std::expected<void, std::string> use_work_tree_attributes(git_repository* repo);

// `path` relative to the work tree with "/" separators; the whole path when it is not inside.
std::string work_tree_relative(const std::filesystem::path& path, const std::filesystem::path& work_tree);

}  // namespace vyr
