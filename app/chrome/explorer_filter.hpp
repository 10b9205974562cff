#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>

#include "app_root/workspace_state.hpp"

namespace vyr {

// Takes entries off the front of `remaining` up to and including the next one the explorer shows:
// the root entry, or an entry whose every ancestor folder (the root's "" included) is expanded.
std::optional<WorkspaceEntry> next_path_components(std::span<const WorkspaceEntry>& remaining,
                                                   const std::set<std::string>& expanded_folders);

// The rows the explorer draws: `workspace` with only the shown entries, in their order.
WorkspaceScan visible_explorer_rows(const WorkspaceScan& workspace, const std::set<std::string>& expanded_folders);

}  // namespace vyr
