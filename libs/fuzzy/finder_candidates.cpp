/*
 * Builds the file finder's rows and searches them. finder_candidates puts recent files ahead of
 * the path-sorted rest, and that order matters later because equal scores are settled by row
 * index. Both searches score the rows first and gather match positions only for the best few, in
 * best_hits. FinderSearch also keeps a trail of results, each query extending the one before, so
 * that a longer query scores only the rows its prefix matched. Rows and hits point into the
 * caller's lists and don't own them.
 */
#include "fuzzy/finder_candidates.hpp"

#include <algorithm>
#include <bitset>
#include <optional>
#include <unordered_map>

namespace vyr::fuzzy {
namespace {

constexpr std::size_t kRecentLimit = 256;
// Equals the highest rank a byte can hold, so the recent file at position 255 gets this key too
// and is sorted by path with the rest.
constexpr unsigned kNotRecentKey = 255;

unsigned sort_key(const FinderCandidate& c) { return c.recent ? c.rank : kNotRecentKey; }

// The first position of each path in the recent list. Hashing every workspace path would cost
// more than the rest of the list's build, so a cheap fingerprint rules out almost all of them first.
class RecentIndex {
 public:
  explicit RecentIndex(std::span<const std::string> recent) {
    for (std::size_t i = 0; i < recent.size(); ++i) {
      // try_emplace leaves an existing key alone, so a path listed at 0 and 3 keeps 0, its newest
      // position.
      first_position_.try_emplace(recent[i], i);
      maybe_recent_.set(fingerprint(recent[i]));
    }
  }

  std::optional<std::size_t> find(std::string_view path) const {
    // A clear bit proves the path absent. A set bit may come from another path with the same
    // fingerprint, so the map still decides.
    if (!maybe_recent_.test(fingerprint(path))) return std::nullopt;
    const auto it = first_position_.find(path);
    if (it == first_position_.end()) return std::nullopt;
    return it->second;
  }

 private:
  static constexpr std::size_t kFingerprints = 4096;

  // The length and three bytes of the later half, where sibling paths differ most.
  static std::size_t fingerprint(std::string_view path) {
    if (path.empty()) return 0;
    const auto last = static_cast<unsigned char>(path.back());
    const auto middle = static_cast<unsigned char>(path[path.size() / 2]);
    const auto before_extension = static_cast<unsigned char>(path[path.size() * 3 / 4]);
    // For "a.rs" this is 4 * 131 + 115 * 31 + 114 * 7 + 115 = 5002, which modulo 4096 is bit 906.
    return (path.size() * 131 + last * 31 + middle * 7 + before_extension) % kFingerprints;
  }

  std::unordered_map<std::string_view, std::size_t> first_position_;
  std::bitset<kFingerprints> maybe_recent_;
};

bool by_path(const FinderCandidate& a, const FinderCandidate& b) { return a.path < b.path; }

bool by_rank_then_path(const FinderCandidate& a, const FinderCandidate& b) {
  return a.rank != b.rank ? a.rank < b.rank : a.path < b.path;
}

struct Ranked {
  std::int64_t score = 0;
  std::uint64_t index = 0;
};

bool ranks_before(const Ranked& a, const Ranked& b) {
  return a.score != b.score ? a.score > b.score : a.index < b.index;
}

// The best `limit` of `ranked` as hits, with the positions of their matched chars.
std::vector<FuzzyHit<FinderCandidate>> best_hits(const FuzzyQuery& prepared,
                                                 std::span<const FinderCandidate> candidates,
                                                 std::vector<Ranked>& ranked, std::size_t limit) {
  // Indexes are unique, so the order is total and a partial sort ranks like the full stable sort.
  const auto shown = std::min(limit, ranked.size());
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(shown), ranked.end(), ranks_before);
  std::vector<FuzzyHit<FinderCandidate>> hits;
  hits.reserve(shown);
  for (std::size_t r = 0; r < shown; ++r) {
    const auto& row = candidates[ranked[r].index];
    // Used without a test because each ranked row has already scored against this same query. A
    // row that doesn't match must never get into `ranked`.
    auto m = prepared.match(row.path);
    hits.push_back({&row, ranked[r].index, std::move(m->positions), m->score});
  }
  return hits;
}

}  // namespace

std::vector<FinderCandidate> finder_candidates(std::span<const std::string> files,
                                               std::span<const std::string> recent,
                                               const std::function<bool(std::string_view)>& is_hot) {
  // The temporary views may go when this returns: the candidates copy them, and they point at the
  // strings of `files`.
  const std::vector<std::string_view> views(files.begin(), files.end());
  return finder_candidates(views, recent, is_hot);
}

std::vector<FinderCandidate> finder_candidates(std::span<const std::string_view> files,
                                               std::span<const std::string> recent,
                                               const std::function<bool(std::string_view)>& is_hot) {
  const RecentIndex recent_index(recent);
  std::vector<FinderCandidate> leading;  // the recent few, sorted apart
  std::vector<FinderCandidate> out;
  out.reserve(files.size());
  // Workspace entries come sorted by path, so the rest usually needs only this check.
  bool rest_sorted = true;
  for (const auto& path : files) {
    FinderCandidate c{.path = path, .shape = candidate_shape(path)};
    if (const auto position = recent_index.find(path)) {
      c.recent = *position < kRecentLimit;
      // Position 299 gives rank 43 with `recent` false, so sort_key ignores that rank.
      c.rank = static_cast<std::uint8_t>(*position % kRecentLimit);
    }
    // Calling an empty std::function throws, so a missing `is_hot` is tested first and leaves the
    // row not hot.
    c.hot = is_hot && is_hot(path);
    if (sort_key(c) < kNotRecentKey) {
      leading.push_back(c);
      continue;
    }
    // One step down is enough to need the sort. Equal paths don't count as one.
    if (!out.empty() && c.path < out.back().path) rest_sorted = false;
    out.push_back(c);
  }
  if (!rest_sorted) std::ranges::stable_sort(out, by_path);
  // Leading rows share a rank only when `files` repeats a path, since each recent position belongs
  // to one path.
  std::ranges::stable_sort(leading, by_rank_then_path);
  out.insert(out.begin(), leading.begin(), leading.end());
  return out;
}

std::vector<FuzzyHit<FinderCandidate>> next_file_hit(std::string_view query,
                                                     std::span<const FinderCandidate> candidates) {
  // The hits stay in list order; ranking them is left to the caller.
  return fuzzy_hits(query, candidates, [](const FinderCandidate& c) { return c.path; });
}

std::vector<FuzzyHit<FinderCandidate>> file_finder_results(std::string_view query,
                                                           std::span<const FinderCandidate> candidates,
                                                           std::size_t limit) {
  // Ranked by score alone; the positions are gathered for the shown rows only.
  const FuzzyQuery prepared(query);
  std::vector<Ranked> ranked;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    // Tests whether there is a score, not its value: a blank query matches each row with 0, and
    // long gaps can make a score negative.
    if (const auto score = prepared.score(candidates[i].path)) ranked.push_back({*score, i});
  }
  return best_hits(prepared, candidates, ranked, limit);
}

void FinderSearch::update(std::string_view query, std::span<const FinderCandidate> candidates,
                          std::uint64_t candidates_version, std::size_t limit) {
  // Kept indexes and row pointers belong to one list, and kept hits were cut at one limit, so a
  // change of either drops the whole trail.
  if (version_ != candidates_version || limit_ != limit) trail_.clear();
  version_ = candidates_version;
  limit_ = limit;
  while (!trail_.empty() && !query.starts_with(trail_.back().query)) trail_.pop_back();
  // What is left on the trail are prefixes of `query`. After "", "m", "mo", going to "md" drops
  // "mo" and narrows from "m".
  if (!trail_.empty() && trail_.back().query == query) return;
  const FuzzyQuery prepared(query);
  std::vector<Ranked> ranked;
  auto try_candidate = [&](std::size_t i) {
    if (const auto score = prepared.score(candidates[i].path, candidates[i].shape)) ranked.push_back({*score, i});
  };
  if (trail_.empty()) {
    ranked.reserve(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) try_candidate(i);
  } else {
    // This refers into the trail, so the new result may be pushed only after the loop has read it.
    const auto& narrowed = trail_.back().matched;
    ranked.reserve(narrowed.size());
    for (const std::uint32_t i : narrowed) try_candidate(i);
  }
  Result result{.query = std::string(query), .matched = {}, .hits = {}};
  result.matched.reserve(ranked.size());
  // Must run before best_hits, whose partial sort would break the ascending order of `matched`.
  // The next, longer query relies on that order to visit rows by index.
  for (const Ranked& r : ranked) result.matched.push_back(static_cast<std::uint32_t>(r.index));
  result.hits = best_hits(prepared, candidates, ranked, limit);
  trail_.push_back(std::move(result));
}

// The reference is good until the next update, which may drop or move the result it points into.
const std::vector<FuzzyHit<FinderCandidate>>& FinderSearch::hits() const {
  static const std::vector<FuzzyHit<FinderCandidate>> none;
  return trail_.empty() ? none : trail_.back().hits;
}

std::size_t FinderSearch::matched() const { return trail_.empty() ? 0 : trail_.back().matched.size(); }

}  // namespace vyr::fuzzy
