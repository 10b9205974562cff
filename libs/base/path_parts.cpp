#include "base/path_parts.hpp"

#include <algorithm>

namespace vyr {

namespace fs = std::filesystem;

std::vector<std::string> path_components(const fs::path& path) {
  std::vector<std::string> parts;
  for (const auto& part : path) {
    if (part.empty() || (part == "." && !parts.empty())) continue;
    // "//" is the root too.
    bool root_part = std::ranges::all_of(part.native(), [](char c) { return c == '/'; });
    parts.push_back(root_part ? "/" : part.native());
  }
  return parts;
}

bool lies_inside(const fs::path& candidate, const fs::path& base) {
  auto base_parts = path_components(base);
  auto candidate_parts = path_components(candidate);
  return base_parts.size() <= candidate_parts.size() &&
         std::equal(base_parts.begin(), base_parts.end(), candidate_parts.begin());
}

std::optional<fs::path> relative_inside(const fs::path& candidate, const fs::path& base) {
  if (!lies_inside(candidate, base)) return std::nullopt;
  auto parts = path_components(candidate);
  fs::path rest;
  for (size_t i = path_components(base).size(); i < parts.size(); ++i) rest /= parts[i];
  return rest;
}

}  // namespace vyr
