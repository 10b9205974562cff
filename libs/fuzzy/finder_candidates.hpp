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
};

// The finder's rows: `files` are the workspace's file paths as slash strings in entry order,
// `recent` the workspace's recent list (newest first). Recent files come first, newest first,
// then everything else in byte order of the path. The candidates refer to the strings of `files`,
// which must outlive them.
std::vector<FinderCandidate> finder_candidates(std::span<const std::string> files,
                                               std::span<const std::string> recent,
                                               const std::function<bool(std::string_view)>& is_hot);

std::vector<FuzzyHit<FinderCandidate>> next_file_hit(std::string_view query,
                                                     std::span<const FinderCandidate> candidates);

// The finder's shown rows: ranked hits, at most `limit` of them.
std::vector<FuzzyHit<FinderCandidate>> file_finder_results(std::string_view query,
                                                           std::span<const FinderCandidate> candidates,
                                                           std::size_t limit);

}  // namespace vyr::fuzzy
