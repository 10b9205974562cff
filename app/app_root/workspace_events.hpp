#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "base/ignore_levels.hpp"
#include "base/watch_events.hpp"

namespace vyr {

// What one changed path asks of the workspace event loop before the ignore files are read.
enum class ChangeVerdict : uint8_t { Rescan, Skip, AskIgnoreFiles };

// The fixed rules for one changed path, in order: outside the root → rescan; inside ".git" →
// skip; an open tab's file → rescan; inside a "target" folder → skip; a ".gitignore" →
// rescan. Only the part below the root is looked at, so a root inside "target" still counts.
ChangeVerdict classify_changed_path(const std::filesystem::path& path, const std::filesystem::path& root,
                                    std::span<const std::string> open_keys);

// Whether the ".gitignore" files from the root down to the path's folder ignore the path;
// the deepest file with a verdict wins (base's `match_gitignores_or_parents`). Folders are
// read once per instance.
class GitignoreChain {
 public:
  explicit GitignoreChain(const std::filesystem::path& root);
  bool ignores(const std::filesystem::path& path);

 private:
  std::filesystem::path root_;
  IgnoreLevelCache levels_;
};

// Whether another program changed what the repository status reads from the root's ".git":
// HEAD, the index, refs. New objects alone change nothing shown, so they do not count.
bool git_state_changed(std::span<const WatchItem> items, const std::filesystem::path& root);

// Whether a batch of watcher items asks for a rescan: any error or event without paths does,
// and any path that the rules above and then `is_git_ignored` do not leave out.
bool rescan_needed(std::span<const WatchItem> items, const std::filesystem::path& root,
                   std::span<const std::string> open_keys,
                   const std::function<bool(const std::filesystem::path&)>& is_git_ignored);

}  // namespace vyr
