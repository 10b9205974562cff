#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app_root/workspace_state.hpp"

namespace vyr {

// The rows the explorer draws: the root entry and every entry whose ancestor folders (the
// root's "" included) are all expanded, as the positions in `entries` of the shown entries, in their order.
std::vector<uint32_t> visible_explorer_rows(std::span<const WorkspaceEntry> entries,
                                            const std::set<std::string>& expanded_folders);

}  // namespace vyr
