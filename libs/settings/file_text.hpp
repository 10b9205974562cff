#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

namespace vyr {

struct ReadFailure {
  bool not_found = false;
  std::string message;  // what the user sees, e.g. "Permission denied"
};

// Settings files are small; a larger one is refused rather than held in memory.
inline constexpr size_t kSettingsFileLimit = size_t{16} << 20;

// The whole file as bytes. Only a regular file of at most kSettingsFileLimit bytes is read;
// anything else (a pipe, a device, a folder) is refused at once, never waited on.
std::expected<std::string, ReadFailure> read_file_bytes(const std::filesystem::path& path);

// The whole file, which must be UTF-8.
std::expected<std::string, ReadFailure> read_utf8_file(const std::filesystem::path& path);

// Creates `dir` and its missing parents (0777 less the umask).
std::expected<void, std::string> create_folder(const std::filesystem::path& dir);

}  // namespace vyr
