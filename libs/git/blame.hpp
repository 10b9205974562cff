#pragma once

// Who last changed each line of a file as committed in HEAD, and a process-wide memo of the
// results by (work tree, path, blob).

#include <git2.h>

#include <cstddef>
#include <deque>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "git/records.hpp"

namespace vyr {

using BlameLines = std::vector<BlameLine>;

// Lines [start, start + count) of HEAD's file (1-based) last changed by `commit`.
struct BlameRange {
  git_oid commit;
  uint64_t start = 0;
  uint64_t count = 0;
};

// The blame of `relative_path` as of `head` (a commit id), from `git blame --porcelain` run in
// the work tree.
std::expected<std::vector<BlameRange>, std::string> blame_ranges_by_git(const std::filesystem::path& work_tree,
                                                                        const std::string& relative_path,
                                                                        const std::string& head);

// The same from the repository library's blame.
std::expected<std::vector<BlameRange>, std::string> blame_ranges_by_library(git_repository* repo,
                                                                            const std::string& relative_path,
                                                                            const git_oid* head);

// One BlameLine per line of the ranges, each with its commit's summary, sorted by line.
std::expected<BlameLines, std::string> blame_lines_of(git_repository* repo, const std::vector<BlameRange>& ranges);

// Blame results by key, oldest out first past `capacity` entries. Thread-safe; the lock is held
// only while the table is read or changed.
class BlameMemo {
 public:
  explicit BlameMemo(size_t capacity) : capacity_(capacity) {}
  std::optional<BlameLines> find(const std::string& key) const;
  void insert(const std::string& key, BlameLines lines);

 private:
  mutable std::mutex mutex_;
  size_t capacity_;
  std::map<std::string, BlameLines> entries_;
  std::deque<std::string> order_;  // oldest first
};

// The memo every window shares (64 entries).
BlameMemo& blame_memo();

// The memo's key: work tree, path and blob id joined by NULs.
std::string blame_memo_key(const std::filesystem::path& work_tree, const std::string& relative_path,
                           const std::string& blob_id);

// The blame of the file `path` in the repository found from `search_folder`, computed afresh. A
// file not in HEAD is an error.
std::expected<BlameLines, std::string> blame_file_uncached(const std::filesystem::path& search_folder,
                                                           const std::filesystem::path& path);

// blame_file_uncached through the memo.
std::expected<BlameLines, std::string> file_blame(const std::filesystem::path& search_folder,
                                                  const std::filesystem::path& path);

}  // namespace vyr
