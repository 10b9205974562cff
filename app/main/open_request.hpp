#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "main/cli.hpp"

namespace vyr {

// What a window is opened for.
struct OpenRequest {
  std::optional<uint64_t> line;               // 1-based; command line only
  std::filesystem::path root;                 // the workspace root folder
  std::optional<std::filesystem::path> file;  // opened as the first tab
  std::optional<std::string> diff;            // git revision; command line only
};

// The folder a relative PATH is resolved against: `cwd` ("." when unknown), or `home` when
// `cwd` is the file-system root (a launch from the desktop rather than a shell).
std::filesystem::path base_directory(const std::optional<std::filesystem::path>& cwd,
                                     const std::optional<std::string>& home);

// The first window's request from the command line. The file is not checked for existence.
OpenRequest first_open_request(const LaunchOptions& options, const std::filesystem::path& base);

// A request for a path handed over by the desktop: a directory is the root; anything else
// opens in its parent folder. No line, no diff.
OpenRequest request_for_path(const std::filesystem::path& path);

// The parent folder, or "." when there is none (a bare name or "/").
std::filesystem::path parent_or_dot(const std::filesystem::path& path);

}  // namespace vyr
