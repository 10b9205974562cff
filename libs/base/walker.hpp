#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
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

// What the visitor tells the walk after each entry or error: go on, do not enter this folder
// (for anything but a folder the same as going on), or end the whole walk.
enum class WalkStep : std::uint8_t { Continue, Skip, Quit };
using WalkItem = std::expected<WalkEntry, WalkError>;
using WalkVisitor = std::function<WalkStep(const WalkItem&)>;

struct WalkOptions {
  bool sorted = false;  // visit each folder's entries by name, so the walk runs in path order
  // ".gitignore", ".ignore", the repository's info/exclude, the user's global excludes file,
  // and the ignore files of the folders above the root.
  bool use_ignore_files = true;
  bool report_ignored = false;  // also report ignored entries (flagged, not entered)
};

struct IgnoreNode;

// Walks a folder tree without following symbolic links, honouring ignore files as git
// does, also outside a repository. Hidden entries are included; the root itself is not
// reported. An entry or folder that cannot be read is reported to the visitor and the walk
// goes on.
class Walker {
 public:
  ~Walker();
  Walker(Walker&&) noexcept;
  Walker& operator=(Walker&&) noexcept;

  // Reads the ignore files above the root and the global excludes file once.
  static Walker open(const std::filesystem::path& root, WalkOptions options = {});

  // Visits every entry on the calling thread, depth first.
  void walk(const WalkVisitor& visit) const;
  // Visits from `threads` threads at once (the calling thread is one of them), each with a
  // visitor of its own made by `make_visitor`. Folders are shared out as they are found; with
  // `sorted`, each folder's entries are visited by name and the folders are handed out smallest
  // path first, so the walk runs roughly in path order. Returns once every thread is done.
  void walk_parallel(std::size_t threads, const std::function<WalkVisitor()>& make_visitor) const;

  // Whether the walk would leave `path` (a path below the root) out by the ignore rules,
  // itself or through an ignored folder above it. Paths outside the root are not ignored.
  bool is_ignored(const std::filesystem::path& path, bool is_dir) const;

  const std::filesystem::path& root() const { return root_; }

 private:
  Walker();
  struct Folder;
  class Parallel;

  // Visits the children of one folder; `enter` takes each child folder the visitor lets in
  // and returns false once the walk is to end. Returns false when the walk is to end.
  bool read_folder(const Folder& folder, const WalkVisitor& visit, const std::function<bool(Folder)>& enter) const;
  bool ignored(const IgnoreNode* levels, std::string_view path, bool is_dir) const;

  std::filesystem::path root_;
  std::string root_text_;  // without a trailing "/"; empty for "/"
  WalkOptions options_;
  std::shared_ptr<const IgnoreNode> parents_;  // the levels of the folders above the root
  Gitignore global_;                           // the user's global excludes
  std::vector<WalkError> setup_errors_;
};

}  // namespace vyr
