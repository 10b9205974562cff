/*
 * Starts the git library, opens repositories and reads commits, trees and blobs from them, giving
 * back owning handles or the library's error text. A typical read goes from a folder to its
 * repository, then to HEAD's commit, that commit's tree and a blob found by path. Other functions
 * turn a work-tree file's bytes and path into the forms the repository uses, so that the two sides
 * can be compared. The functions that take a raw repository pointer do not start the library
 * themselves.
 */
#include "git/libgit2.hpp"

#include <git2/sys/repository.h>

#include <algorithm>

#include "base/path_parts.hpp"
#include "base/utf8.hpp"
#include "git/libgit2_allocator.hpp"

namespace vyr {

void ensure_libgit2() {
  // A function-local static runs its initialiser once; threads that arrive meanwhile wait for it
  // to finish.
  static const int initialised = [] {
    const git_allocator allocator = libgit2_allocator();  // the library copies it
    // Set before git_libgit2_init, so that memory the library takes while starting is later freed
    // by the allocator it came from.
    git_libgit2_opts(GIT_OPT_SET_ALLOCATOR, &allocator);
    const int count = git_libgit2_init();
    mark_libgit2_initialised();
    return count;
  }();
  (void)initialised;
}

// Call it straight after the failing call, since a later failure on this thread replaces the
// message. Without a message, code -3 gives "git error -3".
std::string libgit2_error(int code) {
  const git_error* error = git_error_last();
  if (error != nullptr && error->message != nullptr) return utf8_lossy(error->message);
  return "git error " + std::to_string(code);
}

std::expected<GitRepository, std::string> discover_repository(const std::filesystem::path& folder) {
  ensure_libgit2();
  git_repository* repo = nullptr;
  int code = git_repository_open_ext(&repo, folder.c_str(), 0, nullptr);
  if (code != 0) return std::unexpected(libgit2_error(code));
  return GitRepository(repo);
}

// For a linked work tree /w of /r, the candidates are /r/.git/worktrees/w and /r/.git, both
// outside /w. In an ordinary repository both calls name the same folder, which is listed once at
// most. A folder in no repository gives an empty list.
std::vector<std::filesystem::path> repository_folders_outside(const std::filesystem::path& folder) {
  auto repo = discover_repository(folder);
  if (!repo) return {};
  std::vector<std::filesystem::path> outside;
  for (const char* path : {git_repository_path(repo->get()), git_repository_commondir(repo->get())}) {
    if (path == nullptr) continue;
    std::filesystem::path git_folder = std::filesystem::path(path).lexically_normal();
    // The library ends folder paths with "/", which leaves an empty last component: "/r/.git/"
    // becomes "/r/.git" here, so equal folders compare equal.
    if (git_folder.filename().empty()) git_folder = git_folder.parent_path();
    const bool known = std::ranges::find(outside, git_folder) != outside.end();
    if (!known && !lies_inside(git_folder, folder)) outside.push_back(std::move(git_folder));
  }
  return outside;
}

std::optional<std::filesystem::path> work_tree_folder(git_repository* repo) {
  const char* workdir = git_repository_workdir(repo);
  if (workdir == nullptr) return std::nullopt;
  std::string text(workdir);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return std::filesystem::path(text);
}

std::expected<GitCommit, std::string> head_commit(git_repository* repo) {
  git_object* object = nullptr;
  // The suffix peels HEAD to a commit, which is what makes the cast below valid. A branch with no
  // commit yet ends in the error.
  int code = git_revparse_single(&object, repo, "HEAD^{commit}");
  if (code != 0) return std::unexpected(libgit2_error(code));
  return GitCommit(reinterpret_cast<git_commit*>(object));
}

std::expected<GitTree, std::string> commit_tree(git_commit* commit) {
  git_tree* tree = nullptr;
  int code = git_commit_tree(&tree, commit);
  if (code != 0) return std::unexpected(libgit2_error(code));
  return GitTree(tree);
}

std::expected<std::optional<GitBlob>, std::string> blob_at_path(git_repository* repo, git_tree* tree,
                                                                std::string_view path) {
  while (path.starts_with('/')) path.remove_prefix(1);
  git_tree_entry* raw_entry = nullptr;
  int code = git_tree_entry_bypath(&raw_entry, tree, std::string(path).c_str());
  if (code == GIT_ENOTFOUND) return std::optional<GitBlob>();
  if (code != 0) return std::unexpected(libgit2_error(code));
  // An entry looked up by path is the caller's to free, so the handle takes it before the first
  // return below. Folders and submodules are entries too, but not blobs.
  GitTreeEntry entry(raw_entry);
  if (git_tree_entry_type(entry.get()) != GIT_OBJECT_BLOB) return std::optional<GitBlob>();
  git_blob* blob = nullptr;
  code = git_blob_lookup(&blob, repo, git_tree_entry_id(entry.get()));
  if (code != 0) return std::unexpected(libgit2_error(code));
  return std::optional<GitBlob>(GitBlob(blob));
}

// The view borrows the blob's memory and must not outlive it.
std::string_view blob_bytes(git_blob* blob) {
  return {static_cast<const char*>(git_blob_rawcontent(blob)), static_cast<size_t>(git_blob_rawsize(blob))};
}

std::string oid_text(const git_oid* oid) {
  // Sized beforehand because git_oid_fmt writes exactly the digits and no terminating zero.
  std::string text(GIT_OID_HEXSZ, '0');
  git_oid_fmt(text.data(), oid);
  return text;
}

std::expected<std::string, std::string> repository_form(git_repository* repo, const std::string& path,
                                                        std::string content) {
  git_filter_list* raw = nullptr;
  // Unsafe conversions only warn in git's diff; they must not fail the comparison here.
  if (int code = git_filter_list_load(&raw, repo, nullptr, path.c_str(), GIT_FILTER_TO_ODB, GIT_FILTER_ALLOW_UNSAFE);
      code != 0) {
    return std::unexpected(libgit2_error(code));
  }
  // No list means that no conversion applies to this path, so the bytes go back unchanged.
  if (raw == nullptr) return content;
  GitFilterList filters(raw);
  git_buf converted = GIT_BUF_INIT;
  if (int code = git_filter_list_apply_to_buffer(&converted, filters.get(), content.data(), content.size());
      code != 0) {
    git_buf_dispose(&converted);
    return std::unexpected(libgit2_error(code));
  }
  // Copied by length, as the content may hold zero bytes, and before the buffer's memory is
  // released.
  std::string text(converted.ptr, converted.size);
  git_buf_dispose(&converted);
  return text;
}

std::expected<void, std::string> use_work_tree_attributes(git_repository* repo) {
  git_index* raw = nullptr;
  if (int code = git_index_new(&raw); code != 0) return std::unexpected(libgit2_error(code));
  GitIndex empty(raw);  // the handle takes its own reference
  if (int code = git_repository_set_index(repo, empty.get()); code != 0) return std::unexpected(libgit2_error(code));
  return {};
}

std::string work_tree_relative(const std::filesystem::path& path, const std::filesystem::path& work_tree) {
  auto relative = relative_inside(path, work_tree);
  if (!relative) {
    // The library resolves links in the work tree's folder; the path may be spelled through one.
    std::error_code ec;
    relative =
        relative_inside(std::filesystem::weakly_canonical(path, ec), std::filesystem::weakly_canonical(work_tree, ec));
  }
  std::string text = relative ? relative->generic_string() : path.generic_string();
  std::ranges::replace(text, '\\', '/');
  return text;
}

}  // namespace vyr
