/*
 * Groups, intersects and splits lists of slash-separated paths, without touching the disk or
 * keeping state between calls. Paths are matched by whole names, so "ab" does not lie under "a".
 * The groups from child_paths are views into the caller's strings and array, which must outlive
 * them, while the other lists own their strings.
 */
#include "git/walk_paths.hpp"

#include <algorithm>
#include <set>

namespace vyr {

namespace {

bool is_child_named(std::string_view path, size_t folder_length, std::string_view name) {
  std::string_view rest = path.substr(folder_length);
  return rest.starts_with(name) && (rest.size() == name.size() || rest[name.size()] == '/');
}

// Whether a list that holds `listed` may also hold `path`.
bool walkable_beside(const std::set<std::string, std::less<>>& listed, std::string_view path) {
  // Only shorter listed entries are looked for, which is enough because paths arrive sorted and a
  // prefix sorts before its extensions. With "foo" listed, "foo.d" is refused at i = 3, as "."
  // sorts before "/".
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] < '/' && listed.contains(path.substr(0, i))) return false;
  }
  return true;
}

}  // namespace

std::vector<ChildPaths> child_paths(std::span<const std::string_view> paths, size_t folder_length) {
  std::vector<ChildPaths> children;
  // With folder_length 2, the paths "a/b/x", "a/b/y" and "a/c" give the folder "b" with two paths,
  // then the file "c" with one.
  for (size_t i = 0; i < paths.size();) {
    std::string_view rest = paths[i].substr(folder_length);
    const size_t slash = rest.find('/');
    std::string_view name = rest.substr(0, slash);
    size_t end = i + 1;
    while (end < paths.size() && is_child_named(paths[end], folder_length, name)) ++end;
    children.push_back({.name = name, .paths = paths.subspan(i, end - i), .folder = slash != std::string_view::npos});
    i = end;
  }
  return children;
}

bool lies_at_or_under(std::string_view path, std::string_view folder) {
  return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

std::vector<std::string> paths_within(const std::vector<std::string>& part, const std::vector<std::string>& scope) {
  if (part.empty()) return scope;
  std::vector<std::string> within;
  for (const std::string& unit : part) {
    for (const std::string& path : scope) {
      // For a part of "a" and "b/c" and a scope of "a/x" and "b", the narrower path of each pair
      // is kept: "a/x" and "b/c".
      if (lies_at_or_under(unit, path)) {
        within.push_back(unit);
        break;
      }
      if (lies_at_or_under(path, unit)) within.push_back(path);
    }
  }
  return within;
}

std::vector<std::vector<std::string>> walkable_path_lists(std::vector<std::string> paths) {
  std::ranges::sort(paths);
  std::vector<std::vector<std::string>> lists;
  std::vector<std::set<std::string, std::less<>>> listed;
  for (std::string& path : paths) {
    // Each path goes to the first list that can take it: "foo", "foo.c" and "foo.d" become one
    // list with "foo" and another with the other two.
    size_t list = 0;
    while (list < lists.size() && !walkable_beside(listed[list], path)) ++list;
    if (list == lists.size()) {
      lists.emplace_back();
      listed.emplace_back();
    }
    // The set must copy the path before the next line moves it away.
    listed[list].insert(path);
    lists[list].push_back(std::move(path));
  }
  return lists;
}

}  // namespace vyr
