#pragma once

#include "settings/recent_files.hpp"
#include "settings/settings.hpp"

namespace vyr {

// The window's own copy of the settings and the recent-files record.
struct SettingsState {
  Settings settings;
  RecentFiles recent_files;
};

}  // namespace vyr
