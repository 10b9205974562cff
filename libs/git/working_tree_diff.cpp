#include "git/working_tree_diff.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <system_error>

#include "base/read_file.hpp"
#include "git/libgit2.hpp"
#include "git/rename_detection.hpp"
#include "git/unified_diff.hpp"
#include "git/walk_handles.hpp"

namespace vyr {

namespace {

// What the work tree holds at a path, as the diff compares it.
struct WorkTreeEntry {
  enum class Kind { Missing, Folder, File, Link } kind = Kind::Missing;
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
    return WorkTreeEntry{WorkTreeEntry::Kind::Link, std::move(target)};
  }
  auto content = read_file_at(AT_FDCWD, path.c_str());
  if (!content) return std::unexpected(os_error(content.error()));
  if (!*content) return WorkTreeEntry{};
  return WorkTreeEntry{WorkTreeEntry::Kind::File, std::move(**content)};
}

// The paths that differ between two trees, both paths of a rename; as "other" changes, since they
// are not the walk's.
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
      if (path != nullptr) paths.try_emplace(path, FileStatus::Other);
    }
  }
  return {};
}

using RenameSources = std::map<std::string, std::string>;  // new path -> the path it came from

// The sources of the renames and copies between `tree` and the index, paired as the status walk
// pairs them.
std::expected<RenameSources, std::string> rename_sources(git_repository* repo, git_tree* tree) {
  git_index* raw_index = nullptr;
  if (int code = git_repository_index(&raw_index, repo); code != 0) return std::unexpected(libgit2_error(code));
  GitIndex index(raw_index);
  if (int code = git_index_read(index.get(), 0); code != 0) return std::unexpected(libgit2_error(code));
  git_diff* raw = nullptr;
  if (int code = git_diff_tree_to_index(&raw, repo, tree, index.get(), nullptr); code != 0)
    return std::unexpected(libgit2_error(code));
  GitDiff diff(raw);
  if (auto found = find_renames(diff.get(), status_rename_detection(repo)); !found)
    return std::unexpected(found.error());
  RenameSources sources;
  for (size_t i = 0; i < git_diff_num_deltas(diff.get()); ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff.get(), i);
    if (delta->status == GIT_DELTA_RENAMED || delta->status == GIT_DELTA_COPIED)
      sources.emplace(delta->new_file.path, delta->old_file.path);
  }
  return sources;
}

// What a path is compared against: its blob in the revision, else, for a path staged as a rename
// or copy, its source's blob, as git diff counts it.
struct OldSide {
  std::optional<GitBlob> blob;
  bool from_source = false;
};

class OldSides {
 public:
  OldSides(git_repository* repo, git_tree* tree) : repo_(repo), tree_(tree) {}

  std::expected<OldSide, std::string> of(const std::string& path, FileStatus walk_status) {
    auto blob = blob_at_path(repo_, tree_, path);
    if (!blob) return std::unexpected(blob.error());
    // Only a path the walk found staged as a rename or copy (and perhaps changed since) can have a
    // source; the renames are looked for once, when first needed.
    const bool staged_pairing = walk_status == FileStatus::Renamed || walk_status == FileStatus::Copied ||
                                walk_status == FileStatus::Modified;
    if (*blob || !staged_pairing) return OldSide{std::move(*blob)};
    if (!sources_) {
      auto found = rename_sources(repo_, tree_);
      if (!found) return std::unexpected(found.error());
      sources_ = std::move(*found);
    }
    auto source = sources_->find(path);
    if (source == sources_->end()) return OldSide{};
    auto source_blob = blob_at_path(repo_, tree_, source->second);
    if (!source_blob) return std::unexpected(source_blob.error());
    return OldSide{std::move(*source_blob), true};
  }

 private:
  git_repository* repo_;
  git_tree* tree_;
  std::optional<RenameSources> sources_;
};

// Work-tree files in the form git compares them in, converted through a handle of their own that
// takes attributes from the work tree (use_work_tree_attributes), opened for the first file; the
// caller's handle keeps its index for pairing renames.
class WorkTreeForms {
 public:
  explicit WorkTreeForms(git_repository* repo) : repo_(repo) {}

  std::expected<std::string, std::string> of(const std::string& path, std::string content) {
    if (!handle_) {
      GitRepository handle;
      if (auto opened = open_walk_handle(repository_place(repo_), handle); !opened)
        return std::unexpected(opened.error());
      if (auto attributes = use_work_tree_attributes(handle.get()); !attributes)
        return std::unexpected(attributes.error());
      handle_ = std::move(handle);
    }
    return repository_form(handle_.get(), path, std::move(content));
  }

 private:
  git_repository* repo_;
  GitRepository handle_;
};

// A changed path's status in the diff: the walk's for a rename or copy compared with its source
// or a conflict, otherwise what the two sides hold.
FileStatus diff_status(const OldSide& old_side, const WorkTreeEntry& entry, FileStatus walk_status) {
  if (!old_side.blob) return FileStatus::Added;
  if (entry.kind == WorkTreeEntry::Kind::Missing) return FileStatus::Deleted;
  if (old_side.from_source || walk_status == FileStatus::Conflicted) return walk_status;
  return FileStatus::Modified;
}

DiffFiles diff_paths(git_repository* repo, git_tree* revision_tree, const PathStatusMap& paths) {
  auto work_tree = work_tree_folder(repo);
  if (!work_tree) return std::unexpected("working tree diff requires a non-bare repository");
  OldSides old_sides(repo, revision_tree);
  WorkTreeForms forms(repo);
  std::vector<DiffFile> files;
  for (const auto& [path, walk_status] : paths) {
    auto old_side = old_sides.of(path, walk_status);
    if (!old_side) return std::unexpected(old_side.error());
    auto entry = read_work_tree_entry(*work_tree / path);
    if (!entry) return std::unexpected(entry.error());
    if (entry->kind == WorkTreeEntry::Kind::Folder) continue;
    if (entry->kind == WorkTreeEntry::Kind::File) {
      auto converted = forms.of(path, std::move(entry->text));
      if (!converted) return std::unexpected(converted.error());
      entry->text = std::move(*converted);
    }
    std::string_view old_text = old_side->blob ? blob_bytes(old_side->blob->get()) : std::string_view();
    if (old_text == entry->text) continue;
    DiffFile file{.path = path, .status = diff_status(*old_side, *entry, walk_status)};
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
