#include "search/search.hpp"

#include <algorithm>
#include <mutex>
#include <thread>

#include "base/glob_set.hpp"
#include "base/path_parts.hpp"
#include "base/utf8.hpp"
#include "search/line_searcher.hpp"

namespace vyr::search {
namespace {

std::string_view without_line_end(std::string_view line) {
  if (line.ends_with("\r\n")) return line.substr(0, line.size() - 2);
  if (line.ends_with('\n')) return line.substr(0, line.size() - 1);
  return line;
}

// Match offsets into a line's raw bytes, moved onto its lossy UTF-8 text, where each ill-formed
// sequence became the three bytes of U+FFFD. An offset inside such a sequence takes in the whole
// replacement char.
std::vector<ByteRange> ranges_in_lossy_text(std::string_view raw, const std::vector<ByteRange>& ranges) {
  std::vector<std::size_t> raw_starts;   // of each char, then the end
  std::vector<std::size_t> text_starts;  // the same chars in the lossy text
  std::size_t text_at = 0;
  for (std::size_t pos = 0; pos < raw.size();) {
    raw_starts.push_back(pos);
    text_starts.push_back(text_at);
    const std::size_t start = pos;
    text_at += decode_utf8(raw, pos) == U'\uFFFD' ? 3 : pos - start;
  }
  raw_starts.push_back(raw.size());
  text_starts.push_back(text_at);
  auto map = [&](std::size_t offset, bool is_end) {
    const auto next = std::ranges::upper_bound(raw_starts, offset);
    const auto i = static_cast<std::size_t>(next - raw_starts.begin()) - 1;
    return is_end && raw_starts[i] != offset ? text_starts[i + 1] : text_starts[i];
  };
  std::vector<ByteRange> out;
  out.reserve(ranges.size());
  for (const auto& [start, end] : ranges) out.emplace_back(map(start, false), map(end, true));
  return out;
}

std::size_t default_threads() { return std::max(1u, std::thread::hardware_concurrency()); }

// The first `limit` hits of a run in path order, then line order, whichever threads find them.
// Once it is full, its last hit's path is the cut: no hit of a file or folder whose path sorts
// after it can get in any more.
class FirstHits {
 public:
  explicit FirstHits(std::uint64_t limit) : limit_(limit) {}

  // A thread's copy of the cut, refreshed only when the cut moves.
  struct CutView {
    std::uint64_t version = 0;
    std::optional<std::string> path;
  };

  // Takes the hits of one file (in line order, at most `limit`) and keeps the first of all.
  void add(std::vector<SearchHit>& file_hits) {
    std::lock_guard lock(mutex_);
    const std::string& path = file_hits.front().path;
    if (cut_ && path_less(*cut_, path)) return;
    const auto at = std::ranges::upper_bound(kept_, path, path_less, &SearchHit::path);
    kept_.insert(at, std::make_move_iterator(file_hits.begin()), std::make_move_iterator(file_hits.end()));
    if (kept_.size() < limit_) return;
    kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(limit_), kept_.end());
    if (cut_ == kept_.back().path) return;
    cut_ = kept_.back().path;
    version_.fetch_add(1, std::memory_order_release);
  }

  // Whether `path` sorts after the cut, as seen through `view`.
  bool past_cut(std::string_view path, CutView& view) const {
    if (version_.load(std::memory_order_acquire) != view.version) {
      std::lock_guard lock(mutex_);
      view = {version_.load(std::memory_order_relaxed), cut_};
    }
    return view.path && path_less(*view.path, path);
  }

  // Once every thread is done.
  const std::optional<std::string>& cut() const { return cut_; }
  std::vector<SearchHit> take() { return std::move(kept_); }

 private:
  const std::uint64_t limit_;
  mutable std::mutex mutex_;
  std::vector<SearchHit> kept_;
  std::optional<std::string> cut_;
  std::atomic<std::uint64_t> version_ = 0;
};

// The paths one thread searched, or left out, so that a limited run can count once it is done
// only those up to its cut: what a walk in path order meets before it stops.
class PathTally {
 public:
  explicit PathTally(bool keep_paths) : keep_paths_(keep_paths) {}

  void add(std::string_view path) {
    ++count_;
    if (!keep_paths_) return;
    paths_ += path;
    ends_.push_back(paths_.size());
  }

  std::uint64_t count_up_to(const std::optional<std::string>& cut) const {
    if (!cut) return count_;
    std::uint64_t count = 0;
    std::size_t start = 0;
    for (const auto end : ends_) {
      count += !path_less(*cut, std::string_view(paths_).substr(start, end - start));
      start = end;
    }
    return count;
  }

 private:
  bool keep_paths_;
  std::uint64_t count_ = 0;
  std::string paths_;  // back to back
  std::vector<std::size_t> ends_;
};

// What the threads of one run share.
struct RunShared {
  const SearchRequest& request;
  const SearchCancel& cancel;
  const GlobSet& excluded;
  const HitSink& sink;
  const std::filesystem::path& root;    // canonical
  std::optional<FirstHits> first_hits;  // with a limit
  std::mutex sink_mutex;                // without one
  std::atomic<std::uint64_t> matching_lines = 0;

  // Takes the hits of one file.
  void take(std::vector<SearchHit>& hits) {
    if (first_hits) return first_hits->add(hits);
    matching_lines.fetch_add(hits.size(), std::memory_order_relaxed);
    std::lock_guard lock(sink_mutex);
    sink(hits);
  }
};

// One thread's part of a run, with its own matcher and read buffer.
class FileSearcher {
 public:
  FileSearcher(RunShared& run, LineMatcher matcher)
      : run_(run),
        matcher_(std::move(matcher)),
        searched_(run.request.limit.has_value()),
        skipped_(run.request.limit.has_value()) {}

  WalkStep visit(const WalkItem& item) {
    if (run_.cancel.cancelled()) return WalkStep::Quit;
    if (!item) {
      skipped_.add(relative_to_root(item.error().path));  // unreadable: left out, as the scan does
      return WalkStep::Continue;
    }
    if (item->kind == EntryKind::Dir) {
      const bool enter = not_git_dir(*item) && !(run_.first_hits && past_cut(utf8_lossy(item->rel_path)));
      return enter ? WalkStep::Continue : WalkStep::Skip;
    }
    if (item->kind != EntryKind::File) return WalkStep::Continue;
    path_ = utf8_lossy(item->rel_path);
    if (past_cut(path_) || run_.excluded.is_match(path_)) return WalkStep::Continue;
    const auto& include = run_.request.include;
    if (!include.empty() && std::ranges::find(include, path_) == include.end()) return WalkStep::Continue;
    search(item->path);
    return WalkStep::Continue;
  }

  const PathTally& searched() const { return searched_; }
  const PathTally& skipped() const { return skipped_; }

 private:
  void search(std::string_view path) {
    searched_.add(path_);
    failed_ = false;
    const auto searched = search_file(std::filesystem::path(path), matcher_, sink_, buffer_);
    // A file that cannot be read, or on which the matcher gives up, keeps the hits found before.
    if (!searched || failed_) skipped_.add(path_);
    if (hits_.empty()) return;
    run_.take(hits_);
    hits_.clear();
  }

  bool matched(std::uint64_t line_number, std::string_view line) {
    if (run_.cancel.cancelled() || past_cut(path_)) return false;
    const auto content = without_line_end(line);
    auto ranges = matcher_.find_all(content);
    if (!ranges) {
      failed_ = true;
      return false;
    }
    if (is_valid_utf8(content)) {
      hits_.push_back(SearchHit{path_, line_number, std::string(content), std::move(*ranges)});
    } else {
      hits_.push_back(SearchHit{path_, line_number, utf8_lossy(content), ranges_in_lossy_text(content, *ranges)});
    }
    return !run_.request.limit || hits_.size() < *run_.request.limit;
  }

  // Whether nothing at `path` can be among a limited run's first hits any more.
  bool past_cut(std::string_view path) { return run_.first_hits && run_.first_hits->past_cut(path, cut_); }

  // The path of an error (a folder's or an ignore file's) relative to the root; empty for the
  // root itself and what lies outside it, which a walk meets first.
  std::string relative_to_root(std::string_view path) const {
    const auto rest = relative_inside(std::filesystem::path(path), run_.root);
    return rest ? utf8_lossy(rest->string()) : std::string();
  }

  RunShared& run_;
  LineMatcher matcher_;
  const LineSink sink_ = [this](std::uint64_t n, std::string_view line) { return matched(n, line); };
  std::string buffer_;
  std::string path_;  // the file's relative path, lossy UTF-8
  std::vector<SearchHit> hits_;
  bool failed_ = false;
  FirstHits::CutView cut_;
  PathTally searched_;
  PathTally skipped_;
};

}  // namespace

bool not_git_dir(const WalkEntry& entry) { return !(entry.kind == EntryKind::Dir && entry.name == ".git"); }

SearchOutcome search_workspace(const SearchRequest& request, const SearchCancel& cancel, std::size_t threads,
                               const HitSink& sink) {
  SearchOutcome outcome;
  std::error_code ec;
  const auto root = std::filesystem::canonical(request.root, ec);
  if (ec) {
    outcome.last_error = ec.message();
    return outcome;
  }
  threads = std::max<std::size_t>(threads, 1);
  std::vector<LineMatcher> matchers;  // one per thread: a matcher holds its match scratch
  for (std::size_t i = 0; i < threads; ++i) {
    auto matcher = LineMatcher::build(request.query, request.options);
    if (!matcher) {
      outcome.last_error = matcher.error();
      return outcome;
    }
    matchers.push_back(std::move(*matcher));
  }
  auto excluded = GlobSet::build(request.exclude);
  if (!excluded) {
    outcome.last_error = excluded.error();
    return outcome;
  }

  RunShared run{request, cancel, *excluded, sink, root};
  if (request.limit) run.first_hits.emplace(*request.limit);
  std::vector<std::unique_ptr<FileSearcher>> searchers;
  // Sorted, so that each thread meets a folder's files in path order and the cut comes early.
  Walker::open(root, {.sorted = request.limit.has_value()}).walk_parallel(threads, [&]() -> WalkVisitor {
    auto& searcher = searchers.emplace_back(std::make_unique<FileSearcher>(run, std::move(matchers.back())));
    matchers.pop_back();
    return [searcher = searcher.get()](const WalkItem& item) { return searcher->visit(item); };
  });
  std::optional<std::string> cut;
  if (run.first_hits) {
    cut = run.first_hits->cut();
    auto hits = run.first_hits->take();
    outcome.matching_lines = hits.size();
    if (!hits.empty()) sink(hits);
  } else {
    outcome.matching_lines = run.matching_lines;
  }
  for (const auto& searcher : searchers) {
    outcome.files_searched += searcher->searched().count_up_to(cut);
    outcome.skipped += searcher->skipped().count_up_to(cut);
  }
  return outcome;
}

SearchOutcome spawn_search(const SearchRequest& request, const SearchCancel& cancel) {
  std::vector<SearchHit> hits;
  auto outcome = search_workspace(request, cancel, default_threads(), [&hits](std::vector<SearchHit>& file_hits) {
    std::ranges::move(file_hits, std::back_inserter(hits));
  });
  std::ranges::stable_sort(hits, path_less, &SearchHit::path);
  outcome.hits = std::move(hits);
  return outcome;
}

std::optional<SearchOutcome> debounced_search(SearchRequest request, SearchCancel cancel,
                                              std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  if (cancel.cancelled()) return std::nullopt;
  return spawn_search(request, cancel);
}

}  // namespace vyr::search
