#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app_root/workspace_state.hpp"

namespace vyr {

// Closing the tab at this index.
struct CloseTabAction {
  uint64_t index = 0;
};

// Making `folder` the workspace; the scan is absent for a protected folder or a failed scan.
struct ReplaceWorkspaceAction {
  std::filesystem::path folder;
  std::optional<WorkspaceScan> scan;
};

// Closing the window (its close button): every dirty buffer is asked about first.
struct CloseWindowAction {};

// The request that could discard unsaved edits and so waits for the guard.
using GuardedAction = std::variant<CloseTabAction, ReplaceWorkspaceAction, CloseWindowAction>;

struct PendingGuard {
  GuardedAction action;
  // Buffers answered "Don't Save" for this request: (path text, version).
  std::vector<std::pair<std::string, uint64_t>> declined;
};

// The unsaved-changes guard and save failures.
struct GuardState {
  std::optional<PendingGuard> pending_guard;
  bool guard_prompt_open = false;
  std::optional<std::string> save_error;
};

}  // namespace vyr
