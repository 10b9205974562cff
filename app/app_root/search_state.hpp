#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "search/search.hpp"
#include "search/search_state.hpp"

namespace vyr {

// The hits of the applied run, read like a vector. Every change gives a new revision, so what is
// worked out from the hits (the overlay's row layout) is worked out once per change, not per frame.
class SearchHitList {
 public:
  void assign(std::vector<search::SearchHit> hits) {
    hits_ = std::move(hits);
    ++revision_;
  }
  void clear() { assign({}); }
  uint64_t revision() const { return revision_; }

  size_t size() const { return hits_.size(); }
  bool empty() const { return hits_.empty(); }
  const search::SearchHit& operator[](size_t i) const { return hits_[i]; }
  auto begin() const { return hits_.begin(); }
  auto end() const { return hits_.end(); }

 private:
  std::vector<search::SearchHit> hits_;
  uint64_t revision_ = 0;
};

// The project search of the window.
struct ProjectSearchState {
  std::string search_query;    // kept between openings; find-in-file may fill it
  std::string search_scope;    // a tab key limiting the search to one file; "" for all
  SearchHitList search_hits;
  search::SearchState search_state;
  uint64_t search_file_count = 0;
  uint64_t search_line_count = 0;
  bool search_regex = false;
  bool search_match_case = true;
  bool search_whole_word = false;
};

}  // namespace vyr
