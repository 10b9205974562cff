#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "search/search.hpp"
#include "search/search_state.hpp"

namespace vyr {

// The project search of the window.
struct ProjectSearchState {
  std::string search_query;    // kept between openings; find-in-file may fill it
  std::string search_scope;    // a tab key limiting the search to one file; "" for all
  std::vector<search::SearchHit> search_hits;
  search::SearchState search_state;
  uint64_t search_file_count = 0;
  uint64_t search_line_count = 0;
  bool search_regex = false;
  bool search_match_case = true;
  bool search_whole_word = false;
};

}  // namespace vyr
