#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/walker.hpp"
#include "search/line_matcher.hpp"

namespace vyr::search {

struct SearchRequest {
  std::optional<std::uint64_t> limit;
  std::filesystem::path root;
  std::string query;                 // as typed, not trimmed
  std::vector<std::string> include;  // paths matched literally
  std::vector<std::string> exclude;  // globs
  SearchOptions options;
};

struct SearchHit {
  std::string path;  // relative to the canonical root
  std::uint64_t line_number = 0;
  std::string text;               // the line without "\r\n" or "\n", lossy UTF-8
  std::vector<ByteRange> ranges;  // byte offsets into `text`
};

struct SearchOutcome {
  std::vector<SearchHit> hits;  // by path, then by line
  std::uint64_t files_searched = 0;
  std::uint64_t matching_lines = 0;
  // Files and folders left out because they could not be read or searched (for example a file
  // on which the regular expression hits the engine's match limit); the run goes on without them.
  std::uint64_t skipped = 0;
  std::optional<std::string> last_error;  // a run that could not start: bad query, glob or root
};

// Tells a run that a newer one has started, so it can stop early; its result would be dropped anyway.
class SearchCancel {
 public:
  SearchCancel() = default;
  SearchCancel(std::shared_ptr<const std::atomic<std::uint64_t>> latest, std::uint64_t generation)
      : latest_(std::move(latest)), generation_(generation) {}
  bool cancelled() const { return latest_ && latest_->load(std::memory_order_relaxed) != generation_; }

 private:
  std::shared_ptr<const std::atomic<std::uint64_t>> latest_;
  std::uint64_t generation_ = 0;
};

inline constexpr std::uint64_t kSearchHitLimit = 120;
inline constexpr std::chrono::milliseconds kSearchDebounce{150};

bool not_git_dir(const WalkEntry& entry);

// Takes hits from one thread at a time: those of one file as it is done, or all of a limited
// run's at its end.
using HitSink = std::function<void(std::vector<SearchHit>& hits)>;

// Walks the workspace as its scan does (ignore files, hidden entries, no links, no ".git") and
// searches its files on `threads` threads (the calling one included). Without a limit, hands
// each file's hits to `sink` as the file is done, in no particular order of files. With one, the
// result is that of one thread walking in path order and stopping at the limit, whatever the
// threads: the first `limit` matching lines by path, then line, handed to `sink` at the end in
// that order, and the files searched and left out up to the last of them. Stops early when the
// run is cancelled. Only a run that cannot start sets `last_error`.
SearchOutcome search_workspace(const SearchRequest& request, const SearchCancel& cancel, std::size_t threads,
                               const HitSink& sink);

// Searches with every core and collects the hits, sorted by path (one file's hits stay in line order).
SearchOutcome spawn_search(const SearchRequest& request, const SearchCancel& cancel = {});

// Waits out the debounce, then searches unless a newer run has started meanwhile (then none).
std::optional<SearchOutcome> debounced_search(SearchRequest request, SearchCancel cancel,
                                              std::chrono::milliseconds delay = kSearchDebounce);

}  // namespace vyr::search
