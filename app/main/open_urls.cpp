/*
 * Collects strings handed over by the desktop in a locked process-wide queue and turns them into
 * paths or open requests. Producers append from outside the UI flow; the consumer swaps the whole
 * list out and works on it without the lock. Reopen requests travel separately, as one atomic
 * flag.
 */
#include "main/open_urls.hpp"

#include <atomic>
#include <utility>

#include "base/file_url.hpp"
#include "base/utf8.hpp"
#include "settings/toml_text.hpp"

namespace vyr {

void PendingOpenUrls::append(std::span<const std::string> urls) {
  std::lock_guard lock(mutex_);
  urls_.insert(urls_.end(), urls.begin(), urls.end());
}

std::vector<std::string> PendingOpenUrls::take_all() {
  std::lock_guard lock(mutex_);
  // The swap leaves an empty list behind, so no string is handed out twice.
  return std::exchange(urls_, {});
}

PendingOpenUrls& pending_open_urls() {
  static PendingOpenUrls queue;
  return queue;
}

namespace {
std::atomic<bool> reopen_requested{false};
}  // namespace

void request_reopen() { reopen_requested = true; }

// Reads and clears in one step: several requests before a turn count as one, and none is lost in
// between.
bool take_reopen_request() { return reopen_requested.exchange(false); }

void queue_open_urls(std::span<const std::string> urls) { pending_open_urls().append(urls); }

std::optional<std::filesystem::path> path_from_open_url(std::string_view url) {
  if (url.starts_with("file://")) return path_from_file_url(url);
  // A NUL would cut the path short at the system call and name another file.
  if (url.empty() || url.find('\0') != std::string_view::npos) return std::nullopt;
  return std::filesystem::path(std::string(url));
}

std::vector<std::string> args_to_strings(std::span<const std::string> urls) {
  std::vector<std::string> paths;
  for (const auto& url : urls) {
    auto path = path_from_open_url(url);
    if (path && is_valid_utf8(path->native())) paths.push_back(path->native());
  }
  return paths;
}

OpenRequest open_request_for_urls(std::span<const std::string> urls, OpenRequest request) {
  if (urls.empty()) return request;
  if (auto path = path_from_open_url(urls.front())) {
    std::error_code ec;
    // A missing path, or an error while checking, falls through to the caller's request.
    if (std::filesystem::exists(*path, ec)) return request_for_path(*path);
  }
  return request;
}

OpenRequest take_open_request(PendingOpenUrls& queue, OpenRequest request) {
  auto urls = queue.take_all();
  request = open_request_for_urls(urls, std::move(request));
  // With strings a, b, c, the request comes from a, and b and c go back.
  if (urls.size() > 1) queue.append(std::span(urls).subspan(1));
  return request;
}

}  // namespace vyr
