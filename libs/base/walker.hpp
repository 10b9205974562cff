#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/gitignore.hpp"

namespace vyr {

enum class EntryKind : std::uint8_t { File, Dir, Symlink, Other };

// One entry met by the walk. The views are valid only during the callback.
struct WalkEntry {
  std::string_view path;      // absolute
  std::string_view rel_path;  // relative to the walk's root, "/"-separated
  std::string_view name;
  EntryKind kind;
  std::size_t depth;  // components of rel_path
  bool ignored;       // left out by the ignore rules (reported only on request, never entered)
};

struct WalkError {
  std::string path;
  std::string message;  // the text the user sees
};

struct WalkOptions {
  bool sorted = false;  // visit each folder's entries by name, so the walk runs in path order
  // ".gitignore", ".ignore", the repository's info/exclude, the user's global excludes file,
  // and the ignore files of the folders above the root.
  bool use_ignore_files = true;
  bool report_ignored = false;  // also report ignored entries (flagged, not entered)
  // Returns false to leave an entry out; a folder left out is not entered.
  std::function<bool(const WalkEntry&)> filter;
};

struct IgnoreLevel;

// Walks a folder tree without following symbolic links, honouring ignore files as git
// does, also outside a repository. Hidden entries are included; the root itself is not
// reported.
class Walker {
 public:
  ~Walker();
  Walker(Walker&&) noexcept;
  Walker& operator=(Walker&&) noexcept;

  // Reads the ignore files above the root and the global excludes file once.
  static Walker open(const std::filesystem::path& root, WalkOptions options = {});

  void walk(const std::function<void(const WalkEntry&)>& on_entry,
            const std::function<void(const WalkError&)>& on_error) const;

  // Whether the walk would leave `path` (a path below the root) out by the ignore rules,
  // itself or through an ignored folder above it. Paths outside the root are not ignored.
  bool is_ignored(const std::filesystem::path& path, bool is_dir) const;

  const std::filesystem::path& root() const { return root_; }

 private:
  Walker();
  class Run;

  std::filesystem::path root_;
  std::string root_text_;  // without a trailing "/"; empty for "/"
  WalkOptions options_;
  std::vector<IgnoreLevel> parents_;  // the folders above the root that have rules
  Gitignore global_;  // the user's global excludes
  std::vector<WalkError> setup_errors_;
};

}  // namespace vyr
