#pragma once

// Switching the work tree to another branch with git's own switch, which refuses to overwrite
// uncommitted changes; a remote branch gets its local tracking branch.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "git/records.hpp"

namespace vyr {

// What the window knows about its open files that git does not.
struct OpenFilesState {
  bool any_unsaved = false;
  // Work-tree relative paths of clean tabs whose file changed on disk since it was read.
  std::vector<std::string> stale_paths;
};

enum class SwitchOutcome { AlreadyCurrent, Switched };

inline constexpr const char* kSaveBeforeSwitch = "Save all unsaved files before switching branches.";

// Switches `root`'s repository to `branch`. Refused without running git while any buffer has
// unsaved changes, and when the switch would overwrite a stale file; otherwise git's refusal comes
// back as its message.
std::expected<SwitchOutcome, std::string> switch_branch(const std::filesystem::path& root, const Branch& branch,
                                                        const OpenFilesState& open_files);

}  // namespace vyr
