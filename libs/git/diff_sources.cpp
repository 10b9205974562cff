/*
 * Collects commit history and changed files from a repository found from `root`. Commit history
 * and commit diffs go through libgit2, each call opening the repository anew; a commit diff pairs
 * trees first, then loads both blobs of each file and produces the text diff itself. Branch diffs
 * ask the git command for a merge base and leave the comparison to `diff_revisions`. The first
 * failing step ends a call with an error, never a partial list.
 */
#include "git/diff_sources.hpp"

#include <git2.h>

#include <algorithm>

#include "git/branch_preview.hpp"
#include "git/commit_info.hpp"
#include "git/libgit2.hpp"
#include "git/revisions.hpp"
#include "git/runner.hpp"
#include "git/unified_diff.hpp"

namespace vyr {

namespace {

// Regular files, executables and symlinks have blobs to compare. A submodule's mode is refused, as
// its id names a commit of another repository.
bool is_file_mode(uint16_t mode) {
  return mode == GIT_FILEMODE_BLOB || mode == GIT_FILEMODE_BLOB_EXECUTABLE || mode == GIT_FILEMODE_LINK;
}

std::optional<FileStatus> status_of_delta(git_delta_t status) {
  switch (status) {
    case GIT_DELTA_ADDED:
      return FileStatus::Added;
    case GIT_DELTA_DELETED:
      return FileStatus::Deleted;
    case GIT_DELTA_MODIFIED:
      return FileStatus::Modified;
    case GIT_DELTA_RENAMED:
      return FileStatus::Renamed;
    case GIT_DELTA_COPIED:
      return FileStatus::Copied;
    default:
      return std::nullopt;
  }
}

// A zero id marks the side that does not exist, as the old side of an added file, and reads as
// empty text.
std::expected<std::string, std::string> blob_text(git_repository* repo, const git_diff_file& side) {
  if (git_oid_is_zero(&side.id)) return std::string();
  git_blob* raw = nullptr;
  if (int code = git_blob_lookup(&raw, repo, &side.id); code != 0) return std::unexpected(libgit2_error(code));
  GitBlob blob(raw);
  return std::string(blob_bytes(blob.get()));
}

std::expected<GitDiff, std::string> first_parent_diff(git_repository* repo, git_commit* commit) {
  auto tree = commit_tree(commit);
  if (!tree) return std::unexpected(tree.error());
  // Stays null for a root commit; libgit2 takes a null tree as empty, so every file comes out as
  // added. A merge is compared with parent 0 alone.
  GitTree parent_tree;
  if (git_commit_parentcount(commit) > 0) {
    git_commit* raw_parent = nullptr;
    if (int code = git_commit_parent(&raw_parent, commit, 0); code != 0) return std::unexpected(libgit2_error(code));
    GitCommit parent(raw_parent);
    auto tree_of_parent = commit_tree(parent.get());
    if (!tree_of_parent) return std::unexpected(tree_of_parent.error());
    parent_tree = std::move(*tree_of_parent);
  }
  git_diff* raw = nullptr;
  if (int code = git_diff_tree_to_tree(&raw, repo, parent_tree.get(), tree->get(), nullptr); code != 0) {
    return std::unexpected(libgit2_error(code));
  }
  GitDiff diff(raw);
  git_diff_find_options find = GIT_DIFF_FIND_OPTIONS_INIT;
  // Explicit flags keep the detection from following the user's `diff.renames` setting. It
  // rewrites the deltas in place, so it must run before they are read.
  find.flags = GIT_DIFF_FIND_RENAMES | GIT_DIFF_FIND_COPIES;
  if (int code = git_diff_find_similar(diff.get(), &find); code != 0) return std::unexpected(libgit2_error(code));
  return diff;
}

}  // namespace

std::expected<std::vector<HistoryEntry>, std::string> load_commit_history(const std::filesystem::path& root,
                                                                          size_t limit) {
  auto repo = discover_repository(root);
  if (!repo) return std::unexpected(repo.error());
  git_revwalk* raw = nullptr;
  if (int code = git_revwalk_new(&raw, repo->get()); code != 0) return std::unexpected(libgit2_error(code));
  GitRevwalk walk(raw);
  // Topological order keeps children ahead of parents even when commit times are skewed; time
  // orders the rest.
  git_revwalk_sorting(walk.get(), GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME);
  if (int code = git_revwalk_push_head(walk.get()); code != 0) return std::unexpected(libgit2_error(code));
  std::vector<HistoryEntry> history;
  git_oid id;
  // The limit is tested before the walk advances, so a limit of 0 gives an empty history.
  while (history.size() < limit) {
    int code = git_revwalk_next(&id, walk.get());
    if (code == GIT_ITEROVER) break;
    if (code != 0) return std::unexpected(libgit2_error(code));
    auto info = commit_info(repo->get(), &id);
    if (!info) return std::unexpected(info.error());
    history.push_back({oid_text(&id), std::move(*info)});
  }
  return history;
}

std::expected<std::vector<DiffFile>, std::string> commit_diff(const std::filesystem::path& root,
                                                              const std::string& revision) {
  auto repo = discover_repository(root);
  if (!repo) return std::unexpected(repo.error());
  git_object* raw = nullptr;
  // The suffix peels an annotated tag to its commit and fails for a tree or blob, which is what
  // makes the cast below valid.
  if (int code = git_revparse_single(&raw, repo->get(), (revision + "^{commit}").c_str()); code != 0) {
    return std::unexpected(libgit2_error(code));
  }
  GitCommit commit(reinterpret_cast<git_commit*>(raw));
  auto diff = first_parent_diff(repo->get(), commit.get());
  if (!diff) return std::unexpected(diff.error());
  std::vector<DiffFile> files;
  for (size_t i = 0; i < git_diff_num_deltas(diff->get()); ++i) {
    // The delta and its paths belong to `diff`, which must stay alive through the loop.
    const git_diff_delta* delta = git_diff_get_delta(diff->get(), i);
    std::optional<FileStatus> status = status_of_delta(delta->status);
    if (!status) continue;
    // The missing side of an addition or deletion has no file mode, so it is exempt from the
    // check.
    const bool old_is_file = *status == FileStatus::Added || is_file_mode(delta->old_file.mode);
    const bool new_is_file = *status == FileStatus::Deleted || is_file_mode(delta->new_file.mode);
    if (!old_is_file || !new_is_file) continue;
    auto old_text = blob_text(repo->get(), delta->old_file);
    if (!old_text) return std::unexpected(old_text.error());
    auto new_text = blob_text(repo->get(), delta->new_file);
    if (!new_text) return std::unexpected(new_text.error());
    // Drops changes of mode alone and renames or copies with identical content.
    if (*old_text == *new_text) continue;
    // A renamed file is listed under its new path only; for a deletion libgit2 fills in this path
    // too.
    const std::string path = delta->new_file.path;
    UnifiedDiff unified = unified_diff(path, *old_text, *new_text);
    files.push_back({.path = path,
                     .status = *status,
                     .added = unified.added,
                     .removed = unified.removed,
                     .binary = unified.binary,
                     .text = std::move(unified.text)});
  }
  std::ranges::sort(files, {}, &DiffFile::path);
  return files;
}

// Starting at the merge base leaves out what `base` gained after the two parted. A failed git
// command and an empty answer give the same error.
std::expected<std::vector<DiffFile>, std::string> branch_diff(const std::filesystem::path& root,
                                                              const std::string& base, const std::string& target) {
  auto merge_base = run_git(root, {"merge-base", base, target});
  if (!merge_base || merge_base->empty()) return std::unexpected(std::string(kNoMergeBase));
  return diff_revisions(root, *merge_base, target);
}

}  // namespace vyr
