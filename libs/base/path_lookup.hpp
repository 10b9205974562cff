#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vyr {

// Finds the program `name` the way a shell would: a name holding a "/" is taken as it is;
// otherwise the first entry of `search_path` (colon-separated, an empty entry meaning the
// current folder) that holds a regular file we may execute gives `entry/name`.
std::optional<std::filesystem::path> find_executable(std::string_view name, std::string_view search_path);

// The same, over this process's PATH (the system default when PATH is unset).
std::optional<std::filesystem::path> find_executable(std::string_view name);

}  // namespace vyr
