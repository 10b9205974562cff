#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "base/gitignore.hpp"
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
// the deepest file with a verdict wins. Files are read once per instance.
class GitignoreChain {
 public:
  explicit GitignoreChain(std::filesystem::path root) : root_(std::move(root)) {}
  bool ignores(const std::filesystem::path& path);

 private:
  const Gitignore* rules_at(const std::filesystem::path& dir);

  std::filesystem::path root_;
  std::map<std::filesystem::path, std::optional<Gitignore>> loaded_;
};

// Whether a batch of watcher items asks for a rescan: any error or event without paths does,
// and any path that the rules above and then `is_git_ignored` do not leave out.
bool rescan_needed(std::span<const WatchItem> items, const std::filesystem::path& root,
                   std::span<const std::string> open_keys,
                   const std::function<bool(const std::filesystem::path&)>& is_git_ignored);

}  // namespace vyr
