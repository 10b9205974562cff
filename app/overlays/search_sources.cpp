/*
 * Adapts the workspace walker and glob sets to the two callbacks the project search takes. Folders
 * reach the search's visitor from the walker's filter, before they are entered; files and errors
 * reach it from the walk callbacks. One shared flag carries a quit across all three.
 */
#include "overlays/search_sources.hpp"

#include "base/glob_set.hpp"
#include "base/walker.hpp"

namespace vyr {
namespace {

search::WalkKind walk_kind(EntryKind kind) {
  switch (kind) {
    case EntryKind::Dir:
      return search::WalkKind::Folder;
    case EntryKind::File:
      return search::WalkKind::RegularFile;
    default:
      return search::WalkKind::Other;
  }
}

void walk_workspace(const std::filesystem::path& root, const search::WalkVisitor& visit) {
  bool quit = false;
  WalkOptions options;
  // The visitor decides which folders are entered; the walker asks before entering any.
  options.filter = [&](const vyr::WalkEntry& entry) {
    // After a quit the filter refuses every entry, and the callbacks below stay silent too.
    if (quit) return false;
    search::WalkEntry item{std::filesystem::path(entry.path), walk_kind(entry.kind)};
    if (item.kind != search::WalkKind::Folder) return true;
    auto step = visit(item);
    quit = step == search::WalkStep::Quit;
    // Any other step keeps the walk out of this folder.
    return step == search::WalkStep::Continue;
  };
  Walker::open(root, std::move(options))
      .walk(
          [&](const vyr::WalkEntry& entry) {
            // Folders were already visited in the filter.
            if (quit || entry.kind == EntryKind::Dir) return;
            quit = visit(search::WalkEntry{std::filesystem::path(entry.path), walk_kind(entry.kind)}) ==
                   search::WalkStep::Quit;
          },
          [&](const WalkError& error) {
            if (!quit) quit = visit(std::unexpected(error.message)) == search::WalkStep::Quit;
          });
}

std::expected<search::PathMatcher, std::string> build_glob_set(std::span<const std::string> globs) {
  auto set = GlobSet::build(globs);
  if (!set) return std::unexpected(set.error());
  // The matcher owns the built set, which therefore outlives this call.
  return [set = std::move(*set)](std::string_view path) { return set.is_match(path); };
}

}  // namespace

search::SearchSources workspace_search_sources() { return {walk_workspace, build_glob_set}; }

}  // namespace vyr
