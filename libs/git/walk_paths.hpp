#pragma once

// Lists of work-tree paths ("a/b", folders and files alike) as the status walk builds them and
// hands them to the repository library, which then compares only what lies at or under them.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vyr {

// One name directly inside a folder, with the index's paths at or under it.
struct ChildPaths {
  std::string_view name;
  std::span<const std::string_view> paths;
  bool folder = false;  // the paths lie under it; otherwise it is the one file
};

// The names directly inside the folder that the first `folder_length` characters of every path
// spell ("" or ending in "/"), in the order of `paths`, which are sorted. A name met again (a
// file and a folder of that name) comes again.
std::vector<ChildPaths> child_paths(std::span<const std::string_view> paths, size_t folder_length);

// Whether `path` is `folder` or lies under it.
bool lies_at_or_under(std::string_view path, std::string_view folder);

// The paths at or under both `part` (the whole work tree when empty) and `scope`: those of
// `part` that lie at or under one of `scope`, and those of `scope` under one of `part`.
std::vector<std::string> paths_within(const std::vector<std::string>& part, const std::vector<std::string>& scope);

// `paths` (none inside another) cut into lists that the library walks right. Its walk of a list
// (libgit2 1.5) steps past an entry such as "foo" for good when it meets an unlisted "foo.d"
// after a listed "foo.c", and then misses everything under "foo/": no list holds an entry and
// another that extends it by a character sorting before "/". Most inputs stay one list.
std::vector<std::vector<std::string>> walkable_path_lists(std::vector<std::string> paths);

}  // namespace vyr
