/*
 * Works out where the settings files live from the process environment, with the user database as
 * a fallback for the home folder. home_dir() feeds config_dir(), and both file paths are built on
 * config_dir(), so a change to the folder moves both files together. No result is cached, and
 * nothing here creates a folder or checks that one exists.
 */
#include "settings/config_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace vyr {
namespace {

std::optional<std::string> non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> home_from_user_database() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size < 0 ? 512 : static_cast<size_t>(size));
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives a zero result with `found` left null, so both are tested.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  if (found->pw_dir == nullptr || *found->pw_dir == '\0') return std::nullopt;
  // The entry's strings lie in `buffer`, which ends with this function, so the path is copied out.
  return std::string(found->pw_dir);
}

}  // namespace

std::filesystem::path home_dir() {
  if (auto home = non_empty_env("HOME")) return *home;
  if (auto home = home_from_user_database()) return *home;
  return ".";
}

std::filesystem::path config_dir() {
  // Relative values are invalid by the XDG rules and are ignored.
  if (auto xdg = non_empty_env("XDG_CONFIG_HOME"); xdg && xdg->front() == '/') {
    return std::filesystem::path(*xdg) / "vyr";
  }
  return home_dir() / ".config" / "vyr";
}

std::filesystem::path config_path() { return config_dir() / "config.toml"; }

std::filesystem::path recent_files_path() { return config_dir() / "recent.toml"; }

}  // namespace vyr
