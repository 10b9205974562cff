#include "git/working_tree_diff.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/read_file.hpp"
#include "git/libgit2.hpp"
#include "git/unified_diff.hpp"

namespace vyr {

namespace {

// What the work tree holds at a path, as the diff compares it.
struct WorkTreeEntry {
  enum class Kind { Missing, Folder, Content } kind = Kind::Missing;
  std::string text;  // file content, or a link's target text
};

std::string os_error(int error) { return std::generic_category().message(error); }

std::expected<WorkTreeEntry, std::string> read_work_tree_entry(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return WorkTreeEntry{};
    return std::unexpected(os_error(errno));
  }
  if (S_ISDIR(info.st_mode)) return WorkTreeEntry{WorkTreeEntry::Kind::Folder, {}};
  if (S_ISLNK(info.st_mode)) {
    std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
    ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return std::unexpected(os_error(errno));
    target.resize(static_cast<size_t>(length));
    return WorkTreeEntry{WorkTreeEntry::Kind::Content, std::move(target)};
  }
  auto content = read_file_at(AT_FDCWD, path.c_str());
  if (!content) return std::unexpected(os_error(content.error()));
  if (!*content) return WorkTreeEntry{};
  return WorkTreeEntry{WorkTreeEntry::Kind::Content, std::move(**content)};
}

// The paths that differ between two trees; both paths of a rename.
std::expected<void, std::string> add_tree_changes(git_repository* repo, git_tree* from, git_tree* to,
                                                  PathStatusMap& paths) {
  git_diff* raw = nullptr;
  if (int code = git_diff_tree_to_tree(&raw, repo, from, to, nullptr); code != 0) {
    return std::unexpected(libgit2_error(code));
  }
  GitDiff diff(raw);
  git_diff_find_options find = GIT_DIFF_FIND_OPTIONS_INIT;
  find.flags = GIT_DIFF_FIND_RENAMES;
  if (int code = git_diff_find_similar(diff.get(), &find); code != 0) return std::unexpected(libgit2_error(code));
  for (size_t i = 0; i < git_diff_num_deltas(diff.get()); ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff.get(), i);
    for (const char* path : {delta->old_file.path, delta->new_file.path}) {
      if (path != nullptr) paths.try_emplace(path, FileStatus::Modified);
    }
  }
  return {};
}

DiffFiles diff_paths(git_repository* repo, git_tree* revision_tree, const PathStatusMap& paths) {
  auto work_tree = work_tree_folder(repo);
  if (!work_tree) return std::unexpected("working tree diff requires a non-bare repository");
  std::vector<DiffFile> files;
  for (const auto& [path, walk_status] : paths) {
    auto old_blob = blob_at_path(repo, revision_tree, path);
    if (!old_blob) return std::unexpected(old_blob.error());
    auto entry = read_work_tree_entry(*work_tree / path);
    if (!entry) return std::unexpected(entry.error());
    if (entry->kind == WorkTreeEntry::Kind::Folder) continue;
    std::string_view old_text = *old_blob ? blob_bytes((*old_blob)->get()) : std::string_view();
    DiffFile file{.path = path};
    if (!*old_blob)
      file.status = FileStatus::Added;
    else if (entry->kind == WorkTreeEntry::Kind::Missing)
      file.status = FileStatus::Deleted;
    else if (walk_status == FileStatus::Conflicted)
      file.status = FileStatus::Conflicted;
    else
      file.status = FileStatus::Modified;
    if (old_text == entry->text) continue;
    UnifiedDiff diff = unified_diff(path, old_text, entry->text);
    file.text = std::move(diff.text);
    file.added = diff.added;
    file.removed = diff.removed;
    file.binary = diff.binary;
    files.push_back(std::move(file));
  }
  return files;
}

}  // namespace

DiffFiles working_tree_diff_entries(const std::filesystem::path& folder, const std::string& revision) {
  auto repo = discover_repository(folder);
  if (!repo) return std::unexpected(repo.error());
  if (!work_tree_folder(repo->get())) return std::unexpected("working tree diff requires a non-bare repository");
  git_object* raw = nullptr;
  if (int code = git_revparse_single(&raw, repo->get(), (revision + "^{commit}").c_str()); code != 0) {
    return std::unexpected(libgit2_error(code));
  }
  GitCommit commit(reinterpret_cast<git_commit*>(raw));
  auto tree = commit_tree(commit.get());
  if (!tree) return std::unexpected(tree.error());
  auto walk = status_walk(repo->get());
  if (!walk) return std::unexpected(walk.error());
  PathStatusMap paths = std::move(*walk);
  auto head = head_commit(repo->get());
  if (!head) return std::unexpected(head.error());
  auto head_tree = commit_tree(head->get());
  if (!head_tree) return std::unexpected(head_tree.error());
  if (auto added = add_tree_changes(repo->get(), tree->get(), head_tree->get(), paths); !added) {
    return std::unexpected(added.error());
  }
  return diff_paths(repo->get(), tree->get(), paths);
}

DiffFiles working_tree_diff_of_walk(git_repository* repo, const PathStatusMap& walk) {
  if (!work_tree_folder(repo)) return std::unexpected("working tree diff requires a non-bare repository");
  auto head = head_commit(repo);
  if (!head) return std::unexpected(head.error());
  auto tree = commit_tree(head->get());
  if (!tree) return std::unexpected(tree.error());
  return diff_paths(repo, tree->get(), walk);
}

}  // namespace vyr
