#include "main/open_urls.hpp"

#include <algorithm>
#include <atomic>
#include <utility>

#include "settings/toml_text.hpp"
#include "base/utf8.hpp"

namespace vyr {
namespace {

constexpr std::string_view kFileScheme = "file://";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool is_local_host(std::string_view host) {
  constexpr std::string_view kLocalhost = "localhost";
  if (host.empty()) return true;
  if (host.size() != kLocalhost.size()) return false;
  return std::equal(host.begin(), host.end(), kLocalhost.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

// A URL's path on this machine; another host's file would open a different local file.
std::optional<std::string> local_url_path(std::string_view rest) {
  size_t slash = rest.find('/');
  if (slash == std::string_view::npos || !is_local_host(rest.substr(0, slash))) return std::nullopt;
  return percent_decode(rest.substr(slash));
}

}  // namespace

void PendingOpenUrls::append(std::span<const std::string> urls) {
  std::lock_guard lock(mutex_);
  urls_.insert(urls_.end(), urls.begin(), urls.end());
}

std::vector<std::string> PendingOpenUrls::take_all() {
  std::lock_guard lock(mutex_);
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

bool take_reopen_request() { return reopen_requested.exchange(false); }

void queue_open_urls(std::span<const std::string> urls) { pending_open_urls().append(urls); }

std::optional<std::filesystem::path> path_from_open_url(std::string_view url) {
  std::optional<std::string> path;
  if (url.starts_with(kFileScheme)) {
    path = local_url_path(url.substr(kFileScheme.size()));
  } else {
    path = std::string(url);
  }
  // A NUL would cut the path short at the system call and name another file.
  if (!path || path->empty() || path->find('\0') != std::string::npos) return std::nullopt;
  return std::filesystem::path(std::move(*path));
}

std::vector<std::string> args_to_strings(std::span<const std::string> urls) {
  std::vector<std::string> paths;
  for (const auto& url : urls) {
    auto path = path_from_open_url(url);
    if (path && is_valid_utf8(path->native())) paths.push_back(path->native());
  }
  return paths;
}

OpenRequest take_open_request(PendingOpenUrls& queue, OpenRequest request,
                              const Settings& settings) {
  auto urls = queue.take_all();
  if (urls.empty()) return request;
  if (auto path = path_from_open_url(urls.front())) {
    std::error_code ec;
    if (std::filesystem::exists(*path, ec)) request = request_for_path(*path, settings);
  }
  if (urls.size() > 1) queue.append(std::span(urls).subspan(1));
  return request;
}

}  // namespace vyr
