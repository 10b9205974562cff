#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vyr {

// The "file://" URI of a path, canonical when the path exists. Every byte but the unreserved
// characters and "/" is percent-encoded, so a "#", "?", "%" or non-ASCII name survives the trip
// through a server.
std::string path_to_uri(const std::filesystem::path& path);

// The path of a "file://" URI with every %XX decoded; none for another scheme or host.
std::optional<std::filesystem::path> uri_to_path(std::string_view uri);

}  // namespace vyr
