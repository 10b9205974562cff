#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/watcher.hpp"
#include "ui/scroll_handle.hpp"

namespace vyr {

// Files opened as the first tabs of a workspace, in this order, when they exist at its root.
inline constexpr std::array<std::string_view, 6> kWorkspaceCandidates = {"README.md",      "Cargo.toml", "package.json",
                                                                         "pyproject.toml", "go.mod",     "Makefile"};

// One entry of the workspace listing; the root's own entry has an empty path.
struct WorkspaceEntry {
  std::string name;
  std::string path;  // relative to the root, "/" separators
  uint64_t depth = 0;
  bool is_file = false;
  bool excluded = false;
  friend bool operator==(const WorkspaceEntry&, const WorkspaceEntry&) = default;
};

struct WorkspaceScan {
  std::filesystem::path root;
  std::vector<WorkspaceEntry> entries;  // sorted by path
  uint64_t file_count = 0;
};

// The file watcher of the workspace with the root it watches, and one on each folder of its
// repository that lies outside the root (a workspace inside a work tree), where HEAD, the index and
// refs change; the repository's objects are not watched.
struct WorkspaceWatcher {
  Watcher watcher;
  std::filesystem::path root;
  std::vector<Watcher> git_folders;

  // `along_scan`: the root's watcher set up along a scan of it (Watcher::Setup); else the tree is walked.
  static std::expected<WorkspaceWatcher, std::string> start(const std::filesystem::path& root,
                                                            std::optional<Watcher::Setup> along_scan = std::nullopt);
};

// The workspace and the explorer tree.
struct WorkspaceState {
  std::filesystem::path root;
  WorkspaceScan workspace;
  std::set<std::string> expanded_folders;
  // The entries the explorer shows, as positions in `workspace.entries`, in their order: the
  // paths are stored once, in the workspace record.
  std::vector<uint32_t> explorer_rows;
  ui::ScrollHandle explorer_scroll;
  bool explorer_stale = true;
  std::optional<WorkspaceWatcher> watcher;
  // The newest scan started for this window; older results and those for another root are dropped.
  uint64_t scan_generation = 0;
  // A rescan is running; another was asked for meanwhile and starts when it ends.
  bool rescan_running = false;
  bool rescan_due = false;
  // A check of the clean tabs' files is running; another was asked for meanwhile.
  bool reload_running = false;
  bool reload_due = false;
};

}  // namespace vyr
