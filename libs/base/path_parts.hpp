#pragma once

// Paths compared component by component, as spelled: nothing is resolved on disk.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyr {

// A path's components for comparison: repeated and trailing separators and inner "." add none,
// and a root spelled with several slashes is "/".
std::vector<std::string> path_components(const std::filesystem::path& path);

// Whether `base`'s components are a prefix of `candidate`'s.
bool lies_inside(const std::filesystem::path& candidate, const std::filesystem::path& base);

// `candidate` relative to `base`, component by component, when it lies inside.
std::optional<std::filesystem::path> relative_inside(const std::filesystem::path& candidate,
                                                     const std::filesystem::path& base);

// Orders "/"-separated paths component by component, the order of a walk that visits each
// folder's entries by name: "a/b" sorts before "a-b", and a folder before everything inside it.
bool path_less(std::string_view a, std::string_view b);

}  // namespace vyr
