#pragma once

// The index file's cached trees (its "TREE" extension): for each folder, the id of the tree that
// the index's entries under it make, as git last wrote it. A change to the index since then
// leaves the folders above the changed path without an id. A folder whose cached id equals
// HEAD's tree of that folder holds no staged change, so comparing HEAD with the index can skip it
// without loading HEAD's trees under it, as git itself does.

#include <git2.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/read_file.hpp"

namespace vyr {

struct CachedTree {
  std::string name;                  // the folder's name in its parent; empty for the top
  std::optional<git_oid> id;         // none: not known since a change
  std::vector<CachedTree> children;  // the sub-folders the cache has
};

// The paths of the library's `index`, in its order; they live as long as its entries.
std::vector<std::string_view> index_paths(git_index* index);

// The number of entries the index file at `path` holds, by its header alone; 0 when it cannot be
// read.
size_t index_file_entry_count(const std::string& path);

// The cached trees of an index file's bytes (versions 2 to 4, SHA-1 ids); none when the file has
// none or is malformed.
std::optional<CachedTree> parse_cached_tree(std::string_view index_file);

// An index file as read without the library, so that a status walk can plan its work while the
// library reads the same file: the paths in the file's order (git writes them sorted), whether
// any entry is a conflict's, the cached trees and the checksum that ends the file.
struct IndexFileContents {
  MappedFile file;                        // the file as read
  std::vector<char> path_bytes;           // version 4's paths, told as changes in the file, back to back
  std::vector<std::string_view> paths;    // into the file, or into path_bytes for version 4
  bool conflicts = false;
  std::optional<CachedTree> cached_tree;  // none when the file has none
  git_oid checksum{};
};

// The index file at `path` (versions 2 to 4); none when it cannot be read or is malformed. Its
// checksum is taken as written, not verified: compare it with the library's reading of the file.
std::optional<IndexFileContents> read_index_file(const std::string& path);

// Whether the library's `index` holds what the index file with checksum `file_checksum` holds, in
// the file's order: it was read from that file and folds no case (which sorts it otherwise).
bool index_follows_file(git_index* index, const git_oid& file_checksum);

// The paths at or under which the index may differ from HEAD's tree `head_tree`, by the cached
// trees of the file `index` was read from: empty when nothing differs, none when the cache cannot
// tell (no cache, the file changed since `index` read it, conflicts, case-folding). Folders and
// files, none inside another, relative to the work tree.
std::optional<std::vector<std::string>> paths_unlike_head(git_repository* repo, git_index* index,
                                                          const git_oid& head_tree);

// The same by an index file read without the library; none also when it holds conflicts. Valid
// only where the library's index is that same file and does not fold case.
std::optional<std::vector<std::string>> paths_unlike_head(git_repository* repo, const IndexFileContents& index,
                                                          const git_oid& head_tree);

}  // namespace vyr
