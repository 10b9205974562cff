#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "base/testing/temp_dir.hpp"

namespace vyr::testing {

// Points the config folder rule at a fresh temp folder through XDG_CONFIG_HOME and HOME,
// and puts both variables back when dropped.
class ConfigEnv {
 public:
  ConfigEnv() : home_(saved("HOME")), xdg_(saved("XDG_CONFIG_HOME")) {
    set("HOME", (dir_ / "home").string());
    set("XDG_CONFIG_HOME", (dir_ / "xdg").string());
  }
  ConfigEnv(const ConfigEnv&) = delete;
  ConfigEnv& operator=(const ConfigEnv&) = delete;
  ~ConfigEnv() {
    set("HOME", home_);
    set("XDG_CONFIG_HOME", xdg_);
  }

  static void set(const char* name, const std::optional<std::string>& value) {
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }

  const TempDir& dir() const { return dir_; }
  std::filesystem::path config_folder() const { return dir_ / "xdg" / "vyr"; }

 private:
  static std::optional<std::string> saved(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }

  TempDir dir_;
  std::optional<std::string> home_;
  std::optional<std::string> xdg_;
};

}  // namespace vyr::testing
