#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/search.hpp"

namespace vyr::search {

enum class SearchStatus { Idle, Searching, Done, Failed };

struct SearchState {
  SearchStatus status = SearchStatus::Idle;
  std::string failure;  // the message shown while Failed
  std::uint64_t generation = 0;

  // Starts a new generation: Searching for a query with non-blank text, else Idle.
  std::uint64_t next_generation(std::string_view query);
  // A token that reports cancelled once a newer generation has started.
  SearchCancel cancel_token() const { return SearchCancel(latest_, generation); }

 private:
  std::shared_ptr<std::atomic<std::uint64_t>> latest_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};

// The window's copy of the last applied run.
struct SearchResults {
  std::vector<SearchHit> hits;
  std::uint64_t file_count = 0;
  std::uint64_t line_count = 0;
};

struct SearchInput {
  std::filesystem::path root;
  std::string query;
  std::string scope;    // "" for the whole workspace, else the one file's key
  std::string exclude;  // one glob, used whole
  SearchOptions options;
};

bool is_blank(std::string_view text);  // only Unicode white space, or empty

// Starts a run: a new generation, results cleared. None for a blank query: no worker is started.
std::optional<SearchRequest> begin_search_run(SearchState& state, SearchResults& results, const SearchInput& input);

// Applies a finished run unless a newer one has started; returns whether it was applied.
bool apply_search_outcome(SearchState& state, SearchResults& results, std::uint64_t generation,
                          SearchOutcome outcome);

}  // namespace vyr::search
