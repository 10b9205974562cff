#include "base/startup_trace.hpp"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace vyr {
namespace {

std::optional<std::chrono::system_clock::time_point> launch_moment() {
  const char* value = std::getenv("VYR_STARTUP_TRACE");
  if (value == nullptr) return std::nullopt;
  std::string_view text(value);
  int64_t ns = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ns);
  if (error != std::errc() || end != text.data() + text.size() || ns <= 0) return std::nullopt;
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(ns)));
}

}  // namespace

void startup_mark(std::string_view phase) {
  static const auto launch = launch_moment();
  if (!launch) return;
  std::chrono::duration<double, std::milli> since = std::chrono::system_clock::now() - *launch;
  // One write per mark, so marks from other threads do not interleave.
  std::string line = "vyr: startup " + std::to_string(since.count()) + " " + std::string(phase) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace vyr
