#include "base/path_parts.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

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

namespace {

// Where two runs of `size` bytes first differ; `size` when they do not. Eight bytes at a time:
// the walker's folder queue compares long paths that share most of their bytes.
std::size_t first_difference(const char* a, const char* b, std::size_t size) {
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x == y) continue;
    const auto bits = std::endian::native == std::endian::little ? std::countr_zero(x ^ y) : std::countl_zero(x ^ y);
    return i + static_cast<std::size_t>(bits) / 8;
  }
  while (i < size && a[i] == b[i]) ++i;
  return i;
}

}  // namespace

bool path_less(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  const std::size_t at = first_difference(a.data(), b.data(), common);
  if (at == common) return a.size() < b.size();
  // A separator ends a component, which sorts before any longer one.
  const auto key = [](char c) { return c == '/' ? 0u : static_cast<unsigned char>(c) + 1u; };
  return key(a[at]) < key(b[at]);
}

}  // namespace vyr
