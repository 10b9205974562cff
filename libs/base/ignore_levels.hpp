#pragma once

#include <optional>
#include <span>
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

// git's verdict for an absolute path from the levels of the folders above it (outermost
// first): ".ignore" rules first, then ".gitignore" up to the repository's top, then its
// info/exclude, then the global excludes, rooted at the repository's top or else at
// `walk_root`. Deeper files win within each kind.
IgnoreMatch match_ignore_levels(std::span<const IgnoreLevel> levels, const Gitignore* global,
                                std::string_view path, bool is_dir, std::string_view walk_root);

}  // namespace vyr
