#pragma once

#include <filesystem>
#include <string>

namespace vyr {

// The path's text (invalid UTF-8 replaced) with every backslash turned into "/".
std::string path_to_slash_string(const std::filesystem::path& path);

// The slash string of `path` relative to `root` when it lies under it, else of the whole path.
std::string relative_path_string(const std::filesystem::path& root, const std::filesystem::path& path);

// The workspace-relative form of `path`: an absolute path under the root loses the root; a
// leading "vyr" component that names nothing under the root is dropped when the rest exists.
std::filesystem::path resolve_workspace_path(const std::filesystem::path& root, const std::filesystem::path& path);

// Whether the absolute `path` names a file inside the workspace `root`, both as spelled (after
// "." and ".." are resolved) and where it really lives (after symbolic links are followed).
bool inside_workspace(const std::filesystem::path& root, const std::filesystem::path& path);

}  // namespace vyr
