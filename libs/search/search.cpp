#include "search/search.hpp"

#include <algorithm>
#include <thread>

#include "search/line_searcher.hpp"
#include "base/utf8.hpp"

namespace vyr::search {
namespace {

std::string relative_path(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto rel = path.lexically_relative(root);
  if (rel.empty() || *rel.begin() == "..") return utf8_lossy(path.generic_string());
  return utf8_lossy(rel.generic_string());
}

std::string_view without_line_end(std::string_view line) {
  if (line.ends_with("\r\n")) return line.substr(0, line.size() - 2);
  if (line.ends_with('\n')) return line.substr(0, line.size() - 1);
  return line;
}

// Turns matching lines of one file into hits and keeps the run's line count and limit.
class SearchSink {
 public:
  SearchSink(const SearchRequest& request, LineMatcher& matcher, const SearchSender& sender,
             std::uint64_t& matching_lines, bool& stop)
      : request_(request), matcher_(matcher), sender_(sender), matching_lines_(matching_lines), stop_(stop) {}

  void start_file(std::string path) {
    path_ = std::move(path);
    error_.reset();
  }
  const std::optional<std::string>& error() const { return error_; }

  bool matched(std::uint64_t line_number, std::string_view line) {
    const auto content = without_line_end(line);
    auto ranges = matcher_.find_all(content);
    if (!ranges) {
      error_ = ranges.error();
      return false;
    }
    ++matching_lines_;
    pending_.emplace_back(SearchHit{path_, line_number, utf8_lossy(content), std::move(*ranges)});
    if (pending_.size() >= kHitBatch) flush();
    if (request_.limit && matching_lines_ >= *request_.limit) {
      stop_ = true;
      return false;
    }
    return true;
  }

  void flush() { sender_.send_all(pending_); }

 private:
  // Hits go to the collector in batches: one lock and at most one wake-up for many of them.
  static constexpr std::size_t kHitBatch = 256;

  const SearchRequest& request_;
  LineMatcher& matcher_;
  const SearchSender& sender_;
  std::uint64_t& matching_lines_;
  bool& stop_;
  std::string path_;
  std::optional<std::string> error_;
  std::vector<SearchMessage> pending_;
};

void fail_setup(const SearchSender& sender, std::string text) {
  sender.send(SearchError{std::move(text), std::nullopt});
  sender.send(SearchDone{});
}

}  // namespace

bool not_git_dir(const WalkEntry& entry) {
  return !(entry.kind == WalkKind::Folder && entry.path.filename() == ".git");
}

void search_worker(const SearchRequest& request, const SearchSources& sources, const SearchCancel& cancel,
                   const SearchSender& sender) {
  std::error_code ec;
  const auto root = std::filesystem::canonical(request.root, ec);
  if (ec) return fail_setup(sender, ec.message());
  auto matcher = LineMatcher::build(request.query, request.options);
  if (!matcher) return fail_setup(sender, matcher.error());
  auto excluded = sources.build_glob_set(request.exclude);
  if (!excluded) return fail_setup(sender, excluded.error());

  std::uint64_t files_searched = 0;
  std::uint64_t matching_lines = 0;
  bool stop = false;
  SearchSink sink(request, *matcher, sender, matching_lines, stop);
  const LineSink line_sink = [&sink](std::uint64_t n, std::string_view line) { return sink.matched(n, line); };
  std::string buffer;

  sources.walk(root, [&](const std::expected<WalkEntry, std::string>& item) {
    if (cancel.cancelled()) return WalkStep::Quit;
    if (!item) {
      sender.send(SearchError{item.error(), std::nullopt});
      return WalkStep::Continue;
    }
    if (item->kind == WalkKind::Folder) return not_git_dir(*item) ? WalkStep::Continue : WalkStep::SkipFolder;
    if (item->kind != WalkKind::RegularFile || stop) return WalkStep::Continue;
    auto rel = relative_path(item->path, root);
    if ((*excluded)(rel)) return WalkStep::Continue;
    if (!request.include.empty() && std::ranges::find(request.include, rel) == request.include.end()) {
      return WalkStep::Continue;
    }
    ++files_searched;
    sink.start_file(rel);
    auto searched = search_file(item->path, *matcher, line_sink, buffer);
    sink.flush();
    if (!searched) sender.send(SearchError{searched.error(), rel});
    if (sink.error()) sender.send(SearchError{*sink.error(), rel});
    return WalkStep::Continue;
  });
  sender.send(SearchDone{files_searched, matching_lines});
}

SearchOutcome spawn_search(SearchRequest request, SearchSources sources, SearchCancel cancel) {
  auto channel = std::make_shared<Channel<SearchMessage>>();
  std::thread([request = std::move(request), sources = std::move(sources), cancel = std::move(cancel),
               sender = SearchSender(channel)] { search_worker(request, sources, cancel, sender); })
      .detach();

  SearchOutcome outcome;
  for (auto batch = channel->receive_all(); !batch.empty(); batch = channel->receive_all()) {
    for (auto& message : batch) {
      if (auto* hit = std::get_if<SearchHit>(&message)) {
        outcome.hits.push_back(std::move(*hit));
      } else if (auto* error = std::get_if<SearchError>(&message)) {
        outcome.last_error = std::move(error->text);
      } else if (const auto* done = std::get_if<SearchDone>(&message)) {
        outcome.files_searched = done->files_searched;
        outcome.matching_lines = done->matching_lines;
        return outcome;
      }
    }
  }
  return outcome;
}

std::optional<SearchOutcome> debounced_search(SearchRequest request, SearchSources sources, SearchCancel cancel,
                                              std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  if (cancel.cancelled()) return std::nullopt;
  return spawn_search(std::move(request), std::move(sources), std::move(cancel));
}

}  // namespace vyr::search
