/*
 * Decides whether a batch of file watcher items calls for a new workspace scan or a new look at
 * git's state. Each changed path first goes through fixed rules that read no ignore files; just
 * the paths those rules leave open reach the caller's ignore test, which GitignoreChain can
 * answer. Both batch functions stop at the first path that settles the answer.
 */
#include "app_root/workspace_events.hpp"

#include <algorithm>
#include <vector>

#include "app_root/workspace_scan.hpp"
#include "base/path_parts.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

bool has_component(const fs::path& relative, std::string_view name) {
  return std::ranges::any_of(relative, [&](const fs::path& part) { return part == name; });
}

bool is_open_file(const fs::path& path, const fs::path& root, std::span<const std::string> open_keys) {
  auto parts = path_components(path);
  return std::ranges::any_of(open_keys, [&](const std::string& key) { return path_components(root / key) == parts; });
}

// The root "/" becomes "", which is also the parent that ignores() cuts from "/a.txt", so both
// spell the top level alike.
std::string without_trailing_slash(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

ChangeVerdict classify_changed_path(const fs::path& path, const fs::path& root,
                                    std::span<const std::string> open_keys) {
  auto relative = relative_inside(path, root);
  if (!relative) return ChangeVerdict::Rescan;
  if (has_component(*relative, ".git")) return ChangeVerdict::Skip;
  // Must stay ahead of the "target" rule: with "target/log.txt" open in a tab, a change to it
  // still asks for a rescan, while its unopened neighbours are skipped.
  if (is_open_file(path, root, open_keys)) return ChangeVerdict::Rescan;
  if (has_component(*relative, "target")) return ChangeVerdict::Skip;
  if (!relative->empty() && relative->filename() == ".gitignore") return ChangeVerdict::Rescan;
  return ChangeVerdict::AskIgnoreFiles;
}

GitignoreChain::GitignoreChain(const fs::path& root)
    : root_(root.lexically_normal()), levels_(without_trailing_slash(root_.native())) {}

bool GitignoreChain::ignores(const fs::path& path) {
  auto relative = relative_inside(path, root_);
  // The root itself has an empty relative path, and no ignore file can leave it out.
  if (!relative || relative->empty()) return false;
  std::error_code ec;
  const bool is_dir = fs::is_directory(path, ec);
  const std::string full = (root_ / *relative).lexically_normal().native();
  // For "/w/src/a.txt" the parent is "/w/src", the deepest folder whose rules can apply.
  const auto parent = std::string_view(full).substr(0, full.rfind('/'));
  return match_gitignores_or_parents(levels_.chain_to(parent).get(), full, is_dir) == IgnoreMatch::Ignored;
}

bool git_state_changed(std::span<const WatchItem> items, const fs::path& root) {
  for (const auto& item : items) {
    if (!item) continue;
    for (const auto& path : item->paths) {
      auto relative = relative_inside(path, root);
      if (!relative) continue;
      auto part = relative->begin();
      if (part == relative->end() || *part != ".git") continue;
      // ".git" itself and ".git/HEAD" count; ".git/objects/ab" does not.
      if (++part == relative->end() || *part != "objects") return true;
    }
  }
  return false;
}

bool rescan_needed(std::span<const WatchItem> items, const fs::path& root, std::span<const std::string> open_keys,
                   const std::function<bool(const fs::path&)>& is_git_ignored) {
  for (const auto& item : items) {
    // Nothing tells which paths were touched, so the listing can't be assumed current.
    if (!item || item->paths.empty()) return true;
    for (const auto& path : item->paths) {
      switch (classify_changed_path(path, root, open_keys)) {
        case ChangeVerdict::Rescan:
          return true;
        case ChangeVerdict::Skip:
          break;
        case ChangeVerdict::AskIgnoreFiles:
          if (!is_git_ignored(path)) return true;
          break;
      }
    }
  }
  return false;
}

}  // namespace vyr
