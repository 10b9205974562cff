#pragma once

#include <filesystem>

namespace vyr {

// The user's home folder: HOME when set and not empty, else the user database's entry for
// this user, else ".".
std::filesystem::path home_dir();

// Where config.toml and recent.toml live: $XDG_CONFIG_HOME/vyr when that is an absolute path,
// else <home>/.config/vyr. Read from the environment on every call.
std::filesystem::path config_dir();
std::filesystem::path config_path();
std::filesystem::path recent_files_path();

}  // namespace vyr
