#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzzy/fuzzy.hpp"

namespace vyr::fuzzy {

struct FinderCandidate {
  std::string_view path;  // into the file list it was built from; relative to the workspace root, "/" separators
  bool recent = false;
  std::uint8_t rank = 0;  // recent-list position modulo 256; meaningful only when recent
  bool hot = false;       // has an entry in the window's git status
  CandidateShape shape;   // of the path
};

// The finder's rows: `files` are the workspace's file paths as slash strings in entry order,
// `recent` the workspace's recent list (newest first). Recent files come first, newest first,
// then everything else in byte order of the path. The candidates refer to the strings of `files`,
// which must outlive them.
std::vector<FinderCandidate> finder_candidates(std::span<const std::string_view> files,
                                               std::span<const std::string> recent,
                                               const std::function<bool(std::string_view)>& is_hot);
std::vector<FinderCandidate> finder_candidates(std::span<const std::string> files,
                                               std::span<const std::string> recent,
                                               const std::function<bool(std::string_view)>& is_hot);

std::vector<FuzzyHit<FinderCandidate>> next_file_hit(std::string_view query,
                                                     std::span<const FinderCandidate> candidates);

// The finder's shown rows: ranked hits, at most `limit` of them.
std::vector<FuzzyHit<FinderCandidate>> file_finder_results(std::string_view query,
                                                           std::span<const FinderCandidate> candidates,
                                                           std::size_t limit);

// The finder's rows for the query being typed, kept between keystrokes: each query is matched
// once, and a query that extends the previous one is tried only on the candidates that one
// matched (a subsequence of the longer query is one of the shorter). The results of the shorter
// queries it extends are kept too, so erasing back to one of them costs nothing.
class FinderSearch {
 public:
  // Matches `query` unless it and the candidates are those of the last call. `candidates_version`
  // names the candidate list: the caller changes it whenever it rebuilds the list.
  void update(std::string_view query, std::span<const FinderCandidate> candidates, std::uint64_t candidates_version,
              std::size_t limit);
  // The ranked hits, at most `limit`.
  const std::vector<FuzzyHit<FinderCandidate>>& hits() const;
  // How many candidates matched, beyond the limit too.
  std::size_t matched() const;

 private:
  struct Result {
    std::string query;
    std::vector<std::uint32_t> matched;  // candidate indexes, ascending
    std::vector<FuzzyHit<FinderCandidate>> hits;
  };
  std::uint64_t version_ = 0;
  std::size_t limit_ = 0;
  // The last query's result last, after those of the queries it extends, shortest first.
  std::vector<Result> trail_;
};

}  // namespace vyr::fuzzy
