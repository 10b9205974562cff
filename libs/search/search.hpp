#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "search/channel.hpp"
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
  std::string text;  // the line without "\r\n" or "\n"
  std::vector<ByteRange> ranges;
};

struct SearchError {
  std::string text;
  std::optional<std::string> path;  // set for an error in one file
};

struct SearchDone {
  std::uint64_t files_searched = 0;
  std::uint64_t matching_lines = 0;
};

using SearchMessage = std::variant<SearchHit, SearchError, SearchDone>;
using SearchSender = Channel<SearchMessage>::Sender;

struct SearchOutcome {
  std::vector<SearchHit> hits;
  std::uint64_t files_searched = 0;
  std::uint64_t matching_lines = 0;
  std::optional<std::string> last_error;
};

// What the workspace walk yields; the walker itself (ignore rules, no links) is supplied by the caller.
enum class WalkKind { Folder, RegularFile, Other };
struct WalkEntry {
  std::filesystem::path path;
  WalkKind kind = WalkKind::Other;
};
enum class WalkStep { Continue, SkipFolder, Quit };
using WalkVisitor = std::function<WalkStep(const std::expected<WalkEntry, std::string>&)>;
using WorkspaceWalk = std::function<void(const std::filesystem::path& root, const WalkVisitor& visit)>;

using PathMatcher = std::function<bool(std::string_view relative_path)>;
using GlobSetBuilder = std::function<std::expected<PathMatcher, std::string>(std::span<const std::string> globs)>;

// The workspace services a run needs: the ignore-aware walk and the glob-set compiler.
struct SearchSources {
  WorkspaceWalk walk;
  GlobSetBuilder build_glob_set;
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

// The worker: walks, searches and reports through `sender`, ending with one SearchDone.
void search_worker(const SearchRequest& request, const SearchSources& sources, const SearchCancel& cancel,
                   const SearchSender& sender);

// Runs the worker on a thread of its own and collects its messages; blocks until it is done.
SearchOutcome spawn_search(SearchRequest request, SearchSources sources, SearchCancel cancel = {});

// Waits out the debounce, then searches unless a newer run has started meanwhile (then none).
std::optional<SearchOutcome> debounced_search(SearchRequest request, SearchSources sources, SearchCancel cancel,
                                              std::chrono::milliseconds delay = kSearchDebounce);

}  // namespace vyr::search
