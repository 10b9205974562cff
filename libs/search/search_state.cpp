/*
 * Numbers each search so that only the newest can show its result. Starting a run raises the
 * number, which cancels tokens made before, and clears the results. A finished run comes back with
 * its number and is applied only while that is still the current one.
 */
#include "search/search_state.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace vyr::search {

bool is_blank(std::string_view text) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    // Ill-formed bytes are not white space, so a query holding them is searched.
    if (c < 0 || !u_isUWhiteSpace(c)) return false;
  }
  return true;
}

std::uint64_t SearchState::next_generation(std::string_view query) {
  ++generation;
  latest_->store(generation, std::memory_order_relaxed);
  status = is_blank(query) ? SearchStatus::Idle : SearchStatus::Searching;
  failure.clear();
  return generation;
}

std::optional<SearchRequest> begin_search_run(SearchState& state, SearchResults& results, const SearchInput& input) {
  state.next_generation(input.query);
  results = {};
  if (is_blank(input.query)) return std::nullopt;
  SearchRequest request{kSearchHitLimit, input.root, input.query, {}, {}, input.options};
  // The blank test only decides; the scope itself goes in untrimmed.
  if (!is_blank(input.scope)) request.include.push_back(input.scope);
  if (!is_blank(input.exclude)) request.exclude.push_back(input.exclude);
  return request;
}

bool apply_search_outcome(SearchState& state, SearchResults& results, std::uint64_t generation,
                          SearchOutcome outcome) {
  if (state.generation != generation) return false;
  if (outcome.last_error) {
    state.status = SearchStatus::Failed;
    state.failure = std::move(*outcome.last_error);
    results.hits.clear();
  } else {
    state.status = SearchStatus::Done;
    results.hits = std::move(outcome.hits);
  }
  // A run that could not start carries zero counts, so these are right on failure too.
  results.file_count = outcome.files_searched;
  results.line_count = outcome.matching_lines;
  return true;
}

}  // namespace vyr::search
