#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vyr {

// One state of a file on disk: which file it is (device, inode) and how it was left (size,
// modification time). Comparing the stamp taken when a file was read or written with its
// current one tells whether another program has changed or replaced it since.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modified_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp file_stamp(const struct stat& info);

// The stamp of the file `path` names (links followed); none when it cannot be looked at.
std::optional<FileStamp> file_stamp_of(const std::filesystem::path& path);

// The clock file modification times are read from (coarse real time, in ns since the epoch).
int64_t file_clock_now_ns();

}  // namespace vyr
