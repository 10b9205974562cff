#include "main/open_request.hpp"

#include <algorithm>
#include <vector>

#include "base/path_parts.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

bool is_existing_directory(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// "." and ".." taken by name, repeated separators and a trailing one dropped; links are not
// followed, so the folder keeps the name it was given.
fs::path lexically_normal_folder(const fs::path& path) {
  fs::path normal = path.lexically_normal();
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

}  // namespace

fs::path base_directory(const std::optional<fs::path>& cwd,
                        const std::optional<std::string>& home) {
  fs::path base = cwd.value_or(".");
  // An empty HOME names no folder; the root stays the base then.
  if (path_components(base) == path_components("/") && home && !home->empty()) return *home;
  return base;
}

OpenRequest first_open_request(const LaunchOptions& options, const fs::path& base) {
  OpenRequest request{.line = options.line, .root = base, .file = {}, .diff = options.diff};
  if (!options.path) return request;
  const fs::path& path = *options.path;
  fs::path candidate = path.native().starts_with('/') ? path : base / path;
  // A root named "ws/." or "ws//" is the folder ws: one header text, one recent-files list.
  if (is_existing_directory(candidate)) {
    request.root = lexically_normal_folder(candidate);
  } else {
    request.root = lies_inside(candidate, base) ? base : lexically_normal_folder(parent_or_dot(candidate));
    request.file = candidate;
  }
  return request;
}

OpenRequest request_for_path(const fs::path& path) {
  OpenRequest request{.line = {}, .root = path, .file = {}, .diff = {}};
  if (!is_existing_directory(path)) {
    request.root = parent_or_dot(path);
    request.file = path;
  }
  return request;
}

fs::path parent_or_dot(const fs::path& path) {
  fs::path trimmed = path.has_filename() ? path : path.parent_path();
  if (trimmed == trimmed.root_path()) return ".";
  fs::path parent = trimmed.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

}  // namespace vyr
