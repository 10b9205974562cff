#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/gitignore.hpp"
#include "base/walker.hpp"

namespace vyr {

// The rules one folder contributes to everything below it.
struct IgnoreLevel {
  std::string dir;  // absolute, without a trailing "/"; empty for "/"
  Gitignore gitignore;
  Gitignore dot_ignore;
  Gitignore exclude;  // the repository's info/exclude, when this folder holds ".git"
  bool repo_root = false;
};

// The levels of the folders above an entry, deepest first; a folder's level is shared by
// everything below it, also across the threads of a walk.
struct IgnoreNode;
using IgnoreChain = std::shared_ptr<const IgnoreNode>;
struct IgnoreNode {
  IgnoreLevel level;
  IgnoreChain parent;
};

inline IgnoreChain push_ignore_level(IgnoreChain parent, IgnoreLevel level) {
  return std::make_shared<const IgnoreNode>(IgnoreNode{std::move(level), std::move(parent)});
}

// Which of the three names a folder holds.
struct IgnoreNames {
  bool gitignore = false;
  bool dot_ignore = false;
  bool git = false;
  bool any() const { return gitignore || dot_ignore || git; }
};

IgnoreNames ignore_names_at(int dir_fd);

// The level of the open folder `dir_fd`, or nullopt when it has no rules. Unreadable
// ignore files are reported in `errors` and count as empty.
std::optional<IgnoreLevel> load_ignore_level(int dir_fd, std::string dir, IgnoreNames names,
                                             std::vector<WalkError>& errors);

// git's verdict for an absolute path from the levels of the folders above it: ".ignore" rules first, then ".gitignore"
// up to the repository's top, then its info/exclude, then the global excludes, rooted at the repository's top or else
// at `walk_root`. Deeper files win within each kind.
IgnoreMatch match_ignore_levels(const IgnoreNode* deepest, const Gitignore* global, std::string_view path, bool is_dir,
                                std::string_view walk_root);

// The verdict of the ".gitignore" files alone, for a path that may lie inside ignored folders:
// each file gives git's verdict for the path or, when none of its rules matches the path, for
// its nearest parent that one matches; the deepest file with a verdict wins.
IgnoreMatch match_gitignores_or_parents(const IgnoreNode* deepest, std::string_view path, bool is_dir);

// The levels of a folder and the folders above it down from `root`, each folder read once, for
// many questions about paths below one root.
class IgnoreLevelCache {
 public:
  // `root` absolute and lexically normal, without a trailing "/"; `above` the levels above it.
  explicit IgnoreLevelCache(std::string root, IgnoreChain above = {});

  // The levels of `dir` (the root or a folder below it, in the root's form) and of the folders
  // between. A folder that cannot be read has no rules.
  IgnoreChain chain_to(std::string_view dir);

 private:
  std::string root_;
  IgnoreChain above_;
  std::map<std::string, IgnoreChain, std::less<>> chains_;
};

}  // namespace vyr
