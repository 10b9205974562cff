#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <utility>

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
  // A failed save of the settings, for the window to show once.
  std::optional<std::string> settings_save_error;
  // Recordings not yet written to recent.toml, by workspace; one write runs at a time, in the
  // background, and takes all that waited for it.
  std::vector<std::pair<std::string, std::vector<std::string>>> recent_unstored;
  bool recent_store_running = false;
  // Where the installer puts the shell command and the settings panel looks for it.
  std::filesystem::path shell_command_path = std::string(kShellCommandPath);
  bool installing_shell_command = false;  // an install runs: another would ask for a password again
};

}  // namespace vyr
