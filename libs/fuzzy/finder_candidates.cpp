#include "fuzzy/finder_candidates.hpp"

#include <algorithm>
#include <unordered_map>

namespace vyr::fuzzy {
namespace {

constexpr std::size_t kRecentLimit = 256;
constexpr unsigned kNotRecentKey = 255;

unsigned sort_key(const FinderCandidate& c) { return c.recent ? c.rank : kNotRecentKey; }

}  // namespace

std::vector<FinderCandidate> finder_candidates(std::span<const std::string> files,
                                               std::span<const std::string> recent,
                                               const std::function<bool(std::string_view)>& is_hot) {
  std::unordered_map<std::string_view, std::size_t> first_position;
  for (std::size_t i = 0; i < recent.size(); ++i) first_position.try_emplace(recent[i], i);

  std::vector<FinderCandidate> out;
  out.reserve(files.size());
  for (const auto& path : files) {
    FinderCandidate c{path};
    if (auto it = first_position.find(path); it != first_position.end()) {
      c.recent = it->second < kRecentLimit;
      c.rank = static_cast<std::uint8_t>(it->second % kRecentLimit);
    }
    c.hot = is_hot && is_hot(path);
    out.push_back(std::move(c));
  }
  // Workspace entries come sorted by path, so only the few recent files need real sorting.
  const auto rest = std::stable_partition(out.begin(), out.end(),
                                          [](const FinderCandidate& c) { return sort_key(c) < kNotRecentKey; });
  std::stable_sort(out.begin(), rest, [](const FinderCandidate& a, const FinderCandidate& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.path < b.path;
  });
  const auto by_path = [](const FinderCandidate& a, const FinderCandidate& b) { return a.path < b.path; };
  if (!std::is_sorted(rest, out.end(), by_path)) std::stable_sort(rest, out.end(), by_path);
  return out;
}

std::vector<FuzzyHit<FinderCandidate>> next_file_hit(std::string_view query,
                                                     std::span<const FinderCandidate> candidates) {
  return fuzzy_hits(query, candidates, [](const FinderCandidate& c) -> std::string_view { return c.path; });
}

std::vector<FuzzyHit<FinderCandidate>> file_finder_results(std::string_view query,
                                                           std::span<const FinderCandidate> candidates,
                                                           std::size_t limit) {
  auto hits = next_file_hit(query, candidates);
  // Indexes are unique, so the order is total and a partial sort ranks like the full stable sort.
  const auto shown = std::min(limit, hits.size());
  std::partial_sort(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(shown), hits.end(),
                    [](const auto& a, const auto& b) {
                      return a.score != b.score ? a.score > b.score : a.index < b.index;
                    });
  hits.resize(shown);
  return hits;
}

}  // namespace vyr::fuzzy
