#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app_root/workspace_state.hpp"

namespace vyr {

// Told of each folder the scan meets, by path relative to the root, from any of the scan's threads:
// `entered` before the folder is read, or not (ignored folders and ".git", listed or not but never
// read). The watcher adds its watches so, without reading the tree a second time.
using ScanFolderHook = std::function<void(std::string_view path, bool entered)>;

// As many threads as there are cores, at most 8.
std::size_t default_scan_threads();

struct ScanOptions {
  std::size_t threads = default_scan_threads();  // 1: the folders are read one after another
  ScanFolderHook on_folder;
};

// Lists the root's files and folders, honouring ignore files; ignored entries are listed as
// excluded and not entered. The listing is the same whatever the number of threads. The error
// text is what the user sees.
std::expected<WorkspaceScan, std::string> scan_workspace(const std::filesystem::path& root,
                                                         const ScanOptions& options = {});

// Folders too large or too private to scan and watch: "/", the home folder and the system
// folders.
bool is_protected_folder(const std::filesystem::path& path);

// The root's last component when it is valid UTF-8, else "workspace".
std::string workspace_display_name(const std::filesystem::path& root);

// The record of a workspace that has not been scanned: the root's own entry alone.
WorkspaceScan root_only_scan(const std::filesystem::path& root);

// The paths of every folder entry that is neither a file nor excluded, the root as "".
std::set<std::string> expanded_folder_set(std::span<const WorkspaceEntry> entries);

}  // namespace vyr
