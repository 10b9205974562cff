/*
 * Resolves a program name to a file by trying the entries of a colon-separated search path in
 * order, falling back on the system's default path when PATH is unset.
 */
#include "base/path_lookup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vyr {

namespace {

bool is_executable_file(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // The effective ids decide what exec may run, as they would for the shell.
  return ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

std::string default_search_path() {
  // With no buffer, confstr just reports the size needed, NUL included, or 0 when the system has
  // no value.
  std::string value(::confstr(_CS_PATH, nullptr, 0), '\0');
  if (value.empty()) return "/bin:/usr/bin";
  ::confstr(_CS_PATH, value.data(), value.size());
  value.pop_back();  // confstr counts the terminating NUL
  return value;
}

}  // namespace

std::optional<std::filesystem::path> find_executable(std::string_view name, std::string_view search_path) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) return std::filesystem::path(name);
  size_t start = 0;
  // The "<=" gives a last empty entry its turn: for "/bin:" start becomes 5, the size, and the
  // current folder is tried before start reaches 6.
  while (start <= search_path.size()) {
    size_t end = search_path.find(':', start);
    if (end == std::string_view::npos) end = search_path.size();
    std::string_view entry = search_path.substr(start, end - start);
    auto candidate = std::filesystem::path(entry.empty() ? "." : entry) / name;
    if (is_executable_file(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> find_executable(std::string_view name) {
  const char* path = std::getenv("PATH");
  // The temporary string lives until the call that views it returns.
  return find_executable(name, path != nullptr ? std::string(path) : default_search_path());
}

}  // namespace vyr
