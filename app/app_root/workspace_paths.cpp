/*
 * Converts between file system paths and the slash-separated keys that name tabs, and tests
 * whether a path belongs to the workspace. Failed file system queries count as "does not exist" or
 * "not inside".
 */
#include "app_root/workspace_paths.hpp"

#include <algorithm>

#include "app_root/tabs_state.hpp"
#include "base/path_parts.hpp"
#include "base/utf8.hpp"
#include "settings/toml_text.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

bool path_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

}  // namespace

std::string path_to_slash_string(const fs::path& path) {
  std::string text = utf8_lossy(path.native());
  std::ranges::replace(text, '\\', '/');
  return text;
}

std::string relative_path_string(const fs::path& root, const fs::path& path) {
  return path_to_slash_string(relative_inside(path, root).value_or(path));
}

// With root "/w", "vyr/src/a.txt" becomes "src/a.txt" if "/w/vyr/src/a.txt" is missing and
// "/w/src/a.txt" exists. An absolute path outside the root stays absolute, and joining it to the
// root yields it unchanged.
fs::path resolve_workspace_path(const fs::path& root, const fs::path& path) {
  fs::path relative = path;
  if (path.native().starts_with('/')) {
    if (auto inside = relative_inside(path, root)) relative = *inside;
  }
  auto first = relative.begin();
  if (first != relative.end() && *first == "vyr" && !path_exists(root / relative)) {
    fs::path rest;
    for (auto part = std::next(first); part != relative.end(); ++part) rest /= *part;
    if (!rest.empty() && path_exists(root / rest)) return rest;
  }
  return relative;
}

bool inside_workspace(const fs::path& root, const fs::path& path) {
  if (!path.is_absolute() || !lies_inside(path.lexically_normal(), root.lexically_normal())) return false;
  std::error_code ec;
  // The weak form accepts a path whose last parts don't exist yet. The root is resolved too, so a
  // root reached through a link still matches.
  const fs::path real = fs::weakly_canonical(path, ec);
  if (ec) return false;
  const fs::path real_root = fs::weakly_canonical(root, ec);
  return !ec && lies_inside(real, real_root);
}

Tab Tab::make(std::string key, bool dirty) {
  std::string name = fs::path(key).filename().native();
  // "src/a.txt" is titled "a.txt"; a key ending in "/" has no file name and is shown whole.
  std::string title = !name.empty() && is_valid_utf8(name) ? name : key;
  return Tab{.title = std::move(title), .path = std::move(key), .cursor_line = 1, .cursor_column = 1,
             .scroll_y = 0.0f, .dirty = dirty};
}

}  // namespace vyr
