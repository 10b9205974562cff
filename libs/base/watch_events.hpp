#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vyr {

enum class WatchKind : std::uint8_t { Create, Modify, Remove, Rename, Other };

// One change: its kind and the absolute paths it touched (a rename: from, then to).
struct WatchEvent {
  WatchKind kind;
  std::vector<std::filesystem::path> paths;
};

// Changes may have been missed (queue overflow, watch limit, read failure): rescan.
struct WatchError {
  std::string message;
};

using WatchItem = std::expected<WatchEvent, WatchError>;

// One record as the kernel wrote it.
struct RawWatchRecord {
  int wd;
  std::uint32_t mask;
  std::uint32_t cookie;
  std::string_view name;
};

// What one read of records means, and what the watch table has to do about it.
struct DecodedBatch {
  std::vector<WatchItem> items;
  std::vector<std::filesystem::path> new_dirs;  // to watch, with everything inside
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> moved_dirs;  // from, to
  std::vector<std::filesystem::path> gone_dirs;  // moved out of the tree: drop their watches
  std::vector<int> dropped_wds;                  // the kernel removed these watches
  bool overflowed = false;  // the kernel dropped events: re-add watches for the whole tree
};

// Splits a buffer filled by read() on an inotify descriptor.
std::vector<RawWatchRecord> split_watch_records(std::span<const char> buffer);

// Turns records into change events, pairing renames by cookie and merging neighbouring
// events of the same kind. `dirs` maps watch descriptors to their folders.
DecodedBatch decode_watch_records(std::span<const RawWatchRecord> records,
                                  const std::unordered_map<int, std::filesystem::path>& dirs);

// The error event for a failure to add a watch (ENOSPC: the watch limit).
WatchError watch_add_error(int err, const std::filesystem::path& dir);

}  // namespace vyr
