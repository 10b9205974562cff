#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "desktop/shell_command.hpp"
#include "settings/recent_files.hpp"
#include "settings/settings.hpp"

namespace vyr {

// The process's settings: one record that every window reads, changes and saves, so what one
// window changes the others read and no window's save undoes another's change.
using SharedSettings = std::shared_ptr<Settings>;

// The shared settings and the window's recent-files record.
struct SettingsState {
  SharedSettings settings;
  RecentFiles recent_files;
  // Where the installer puts the shell command and the settings panel looks for it.
  std::filesystem::path shell_command_path = std::string(kShellCommandPath);
};

}  // namespace vyr
