#pragma once

// What git tells about a repository, as plain records: the readers fill them, the window
// holds them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace vyr {

enum class FileStatus : uint8_t {
  Added = 0,
  Modified = 1,
  Deleted = 2,
  Renamed = 3,
  Copied = 4,
  Conflicted = 5,
  TypeChanged = 6,
  Other = 7,
};

struct GitStatus {
  std::string branch;
  std::map<std::string, FileStatus> files;  // tab key -> merged status
};

enum class LineMark : uint8_t { Added, Modified, Deleted };

struct CommitInfo {
  std::string short_id;  // 7 hexadecimal characters
  std::string summary;
  std::string author;
  std::string date;
  std::string relative_age;
};

struct BlameLine {
  std::string commit_id;
  CommitInfo commit;
  uint64_t line = 0;  // 1-based, in HEAD's version of the file
};

struct Branch {
  std::string name;
  std::string subject;
  std::string date;  // relative committer date, as git wrote it
  bool remote = false;
  bool current = false;
  std::optional<std::pair<uint64_t, uint64_t>> ahead_behind;
};

struct HistoryEntry {
  std::string commit_id;
  CommitInfo commit;
};

struct DiffFile {
  std::string path;
  FileStatus status = FileStatus::Modified;
  uint32_t added = 0;
  uint32_t removed = 0;
  bool binary = false;
  std::string text;
};

// One display row of a unified diff.
enum class DiffRowKind : uint8_t { Hunk = 0, Context = 1, Added = 2, Removed = 3 };

struct DiffRow {
  DiffRowKind kind = DiffRowKind::Context;
  std::optional<uint64_t> old_line;
  std::optional<uint64_t> new_line;
  std::string text;
  bool operator==(const DiffRow&) const = default;
};

struct BranchComparison {
  std::string base_ref;
  std::string target_ref;
  std::string base_label;
  std::string target_label;
  bool operator==(const BranchComparison&) const = default;
};

}  // namespace vyr
