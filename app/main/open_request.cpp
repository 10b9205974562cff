#include "main/open_request.hpp"

#include <algorithm>
#include <vector>

namespace vyr {
namespace {

namespace fs = std::filesystem;

// Components for comparison only: repeated and trailing separators and inner "." add none.
std::vector<fs::path> components(const fs::path& path) {
  std::vector<fs::path> parts;
  for (const auto& part : path) {
    if (part.empty()) continue;
    if (part == "." && !parts.empty()) continue;
    parts.push_back(part);
  }
  return parts;
}

bool is_existing_directory(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

}  // namespace

bool lies_inside(const fs::path& candidate, const fs::path& base) {
  auto base_parts = components(base);
  auto candidate_parts = components(candidate);
  return base_parts.size() <= candidate_parts.size() &&
         std::equal(base_parts.begin(), base_parts.end(), candidate_parts.begin());
}

std::optional<fs::path> relative_inside(const fs::path& candidate, const fs::path& base) {
  if (!lies_inside(candidate, base)) return std::nullopt;
  auto parts = components(candidate);
  fs::path rest;
  for (size_t i = components(base).size(); i < parts.size(); ++i) rest /= parts[i];
  return rest;
}

fs::path base_directory(const std::optional<fs::path>& cwd,
                        const std::optional<std::string>& home) {
  fs::path base = cwd.value_or(".");
  // An empty HOME names no folder; the root stays the base then.
  if (components(base) == components("/") && home && !home->empty()) return *home;
  return base;
}

OpenRequest first_open_request(const LaunchOptions& options, const fs::path& base,
                               const Settings& settings) {
  OpenRequest request{
      .line = options.line, .root = base, .settings = settings, .file = {}, .diff = options.diff};
  if (!options.path) return request;
  const fs::path& path = *options.path;
  fs::path candidate = path.native().starts_with('/') ? path : base / path;
  if (is_existing_directory(candidate)) {
    request.root = candidate;
  } else {
    request.root = lies_inside(candidate, base) ? base : parent_or_dot(candidate);
    request.file = candidate;
  }
  return request;
}

OpenRequest request_for_path(const fs::path& path, const Settings& settings) {
  OpenRequest request{.line = {}, .root = path, .settings = settings, .file = {}, .diff = {}};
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
