#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "main/open_request.hpp"

namespace vyr {

// Paths and "file://" URLs handed over by the desktop, in arrival order. Holders keep the lock
// only to take, append or put back strings.
class PendingOpenUrls {
 public:
  void append(std::span<const std::string> urls);
  std::vector<std::string> take_all();

 private:
  std::mutex mutex_;
  std::vector<std::string> urls_;
};

// The one process-wide queue.
PendingOpenUrls& pending_open_urls();

// The open-documents callback: may run before launch, so it only queues.
void queue_open_urls(std::span<const std::string> urls);

// A later `vyr` without paths asks the running program to reopen; the open-request loop
// takes the request on the UI thread. Safe from any thread.
void request_reopen();
bool take_reopen_request();

// A queued string as a path: a "file://" URL on this machine (empty host or "localhost"),
// percent-decoded, or any other string unchanged. Other hosts, URLs without a path and
// anything holding a NUL byte or empty give nothing.
std::optional<std::filesystem::path> path_from_open_url(std::string_view url);

// The usable paths of queued strings as UTF-8 strings, in order; others are dropped.
std::vector<std::string> args_to_strings(std::span<const std::string> urls);

// The request for a window opened for `urls`: built from the first when it names something that
// exists (no line, no diff), else `request`.
OpenRequest open_request_for_urls(std::span<const std::string> urls, OpenRequest request);

// The request for a window about to open: built from the first queued string when it names
// something that exists (no line, no diff), else `request`. The first string is consumed
// either way; later ones are put back behind whatever arrived meanwhile.
OpenRequest take_open_request(PendingOpenUrls& queue, OpenRequest request);

}  // namespace vyr
