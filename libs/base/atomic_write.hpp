#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace vyr {

// Replaces the whole content of `path` with the concatenated chunks, atomically:
// a temporary file in the same folder is written, synced and renamed over the target.
// An existing file keeps its mode; a new one gets 0666 less the umask. When `path` is a
// symbolic link, the file it points at is replaced and the link stays. The error text is
// what the user sees.
std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path,
                                                   std::span<const std::string_view> chunks);

std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path,
                                                   std::string_view content);

// Follows symbolic links from `path` until a non-link (possibly missing) path remains.
std::expected<std::filesystem::path, std::string> resolve_symlinks(const std::filesystem::path& path);

}  // namespace vyr
