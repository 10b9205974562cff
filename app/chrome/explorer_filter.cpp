#include "chrome/explorer_filter.hpp"

namespace vyr {
namespace {

bool ancestors_expanded(const WorkspaceEntry& entry, const std::set<std::string>& expanded) {
  if (!expanded.contains("")) return false;
  std::string_view path = entry.path;
  for (size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
    if (!expanded.contains(std::string(path.substr(0, slash)))) return false;
  }
  return true;
}

}  // namespace

std::optional<WorkspaceEntry> next_path_components(std::span<const WorkspaceEntry>& remaining,
                                                   const std::set<std::string>& expanded_folders) {
  while (!remaining.empty()) {
    const WorkspaceEntry& entry = remaining.front();
    remaining = remaining.subspan(1);
    if (entry.depth == 0 || ancestors_expanded(entry, expanded_folders)) return entry;
  }
  return std::nullopt;
}

WorkspaceScan visible_explorer_rows(const WorkspaceScan& workspace, const std::set<std::string>& expanded_folders) {
  WorkspaceScan rows{.root = workspace.root, .entries = {}, .file_count = workspace.file_count};
  std::span<const WorkspaceEntry> remaining = workspace.entries;
  while (auto entry = next_path_components(remaining, expanded_folders)) rows.entries.push_back(std::move(*entry));
  return rows;
}

}  // namespace vyr
