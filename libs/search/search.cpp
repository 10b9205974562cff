#include "search/search.hpp"

#include <algorithm>
#include <mutex>
#include <thread>

#include "base/glob_set.hpp"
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

// Component by component, as the workspace lists paths: "a/b" sorts before "a-b".
bool path_less(std::string_view a, std::string_view b) {
  const auto key = [](char c) { return c == '/' ? 0u : static_cast<unsigned char>(c) + 1u; };
  return std::ranges::lexicographical_compare(a, b, std::less{}, key, key);
}

std::size_t default_threads() { return std::max(1u, std::thread::hardware_concurrency()); }

// What the threads of one run share.
struct RunShared {
  const SearchRequest& request;
  const SearchCancel& cancel;
  const GlobSet& excluded;
  const HitSink& sink;
  std::mutex sink_mutex;
  std::atomic<std::uint64_t> files_searched = 0;
  std::atomic<std::uint64_t> matching_lines = 0;
  std::atomic<std::uint64_t> skipped = 0;
  std::atomic<bool> stop = false;  // the limit is reached

  // Takes one line of the limit; false once it is spent.
  bool take_line() {
    const auto taken = matching_lines.fetch_add(1, std::memory_order_relaxed);
    if (!request.limit) return true;
    if (taken + 1 >= *request.limit) stop.store(true, std::memory_order_relaxed);
    return taken < *request.limit;
  }
  bool over() const { return stop.load(std::memory_order_relaxed) || cancel.cancelled(); }
};

// One thread's part of a run, with its own matcher and read buffer.
class FileSearcher {
 public:
  FileSearcher(RunShared& run, LineMatcher matcher) : run_(run), matcher_(std::move(matcher)) {}

  WalkStep visit(const WalkItem& item) {
    if (run_.over()) return WalkStep::Quit;
    if (!item) {
      run_.skipped.fetch_add(1, std::memory_order_relaxed);  // unreadable: left out, as the scan does
      return WalkStep::Continue;
    }
    if (item->kind == EntryKind::Dir) return not_git_dir(*item) ? WalkStep::Continue : WalkStep::Skip;
    if (item->kind != EntryKind::File) return WalkStep::Continue;
    path_ = utf8_lossy(item->rel_path);
    if (run_.excluded.is_match(path_)) return WalkStep::Continue;
    const auto& include = run_.request.include;
    if (!include.empty() && std::ranges::find(include, path_) == include.end()) return WalkStep::Continue;
    search(item->path);
    return run_.over() ? WalkStep::Quit : WalkStep::Continue;
  }

 private:
  void search(std::string_view path) {
    run_.files_searched.fetch_add(1, std::memory_order_relaxed);
    failed_ = false;
    const auto searched = search_file(std::filesystem::path(path), matcher_, sink_, buffer_);
    // A file that cannot be read, or on which the matcher gives up, keeps the hits found before.
    if (!searched || failed_) run_.skipped.fetch_add(1, std::memory_order_relaxed);
    if (hits_.empty()) return;
    std::lock_guard lock(run_.sink_mutex);
    run_.sink(hits_);
    hits_.clear();
  }

  bool matched(std::uint64_t line_number, std::string_view line) {
    const auto content = without_line_end(line);
    auto ranges = matcher_.find_all(content);
    if (!ranges) {
      failed_ = true;
      return false;
    }
    if (!run_.take_line()) return false;
    if (is_valid_utf8(content)) {
      hits_.push_back(SearchHit{path_, line_number, std::string(content), std::move(*ranges)});
    } else {
      hits_.push_back(SearchHit{path_, line_number, utf8_lossy(content), ranges_in_lossy_text(content, *ranges)});
    }
    return !run_.stop.load(std::memory_order_relaxed);
  }

  RunShared& run_;
  LineMatcher matcher_;
  const LineSink sink_ = [this](std::uint64_t n, std::string_view line) { return matched(n, line); };
  std::string buffer_;
  std::string path_;  // the file's relative path, lossy UTF-8
  std::vector<SearchHit> hits_;
  bool failed_ = false;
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

  RunShared run{request, cancel, *excluded, sink};
  std::vector<std::unique_ptr<FileSearcher>> searchers;
  Walker::open(root).walk_parallel(threads, [&]() -> WalkVisitor {
    auto& searcher = searchers.emplace_back(std::make_unique<FileSearcher>(run, std::move(matchers.back())));
    matchers.pop_back();
    return [searcher = searcher.get()](const WalkItem& item) { return searcher->visit(item); };
  });
  outcome.files_searched = run.files_searched;
  outcome.matching_lines =
      request.limit ? std::min(run.matching_lines.load(), *request.limit) : run.matching_lines.load();
  outcome.skipped = run.skipped;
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
