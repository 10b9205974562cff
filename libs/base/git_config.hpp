#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vyr {

// The parts of the environment that locate the user's git configuration.
struct GitUserEnv {
  std::string home;             // $HOME
  std::string xdg_config_home;  // $XDG_CONFIG_HOME, empty when unset

  static GitUserEnv from_process();
};

// The last value of core.excludesFile in one git config file's text, if any.
std::optional<std::string> excludes_file_setting(std::string_view config_text);

// The user's global excludes file: core.excludesFile from the user's git config files
// ("~/" expanded), else $XDG_CONFIG_HOME/git/ignore, else ~/.config/git/ignore.
// nullopt when no home folder is known.
std::optional<std::filesystem::path> global_excludes_file(const GitUserEnv& env);

}  // namespace vyr
