/*
 * Prints how many milliseconds after a launch moment, read from the environment, each mark is
 * reached. Phases queued for the next frame wait under a mutex until a presented frame is
 * reported, then go through startup_mark, so their times are taken at that point. Without a usable
 * launch moment the three entry points return early.
 */
#include "base/startup_trace.hpp"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vyr {
namespace {

// The whole text must be one positive number: "12x" stops the parse early and is refused, as are
// "0" and "-5".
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

// Reads the environment once; later changes to the variable have no effect.
const std::optional<std::chrono::system_clock::time_point>& launch() {
  static const auto moment = launch_moment();
  return moment;
}

// The phases waiting for the next presented frame.
struct NextFrameMarks {
  std::mutex mutex;
  std::vector<std::string> phases;
};

NextFrameMarks& next_frame_marks() {
  static NextFrameMarks marks;
  return marks;
}

}  // namespace

void startup_mark_next_frame(std::string_view phase) {
  if (!launch()) return;
  auto& marks = next_frame_marks();
  std::lock_guard lock(marks.mutex);
  marks.phases.emplace_back(phase);
}

void startup_frame_presented() {
  if (!launch()) return;
  std::vector<std::string> phases;
  {
    auto& marks = next_frame_marks();
    std::lock_guard lock(marks.mutex);
    // Taking the list under the lock empties the queue, so a phase prints once, and printing
    // happens unlocked.
    phases.swap(marks.phases);
  }
  for (const auto& phase : phases) startup_mark(phase);
}

void startup_mark(std::string_view phase) {
  const auto& moment = launch();
  if (!moment) return;
  std::chrono::duration<double, std::milli> since = std::chrono::system_clock::now() - *moment;
  // One write per mark, so marks from other threads do not interleave.
  std::string line = "vyr: startup " + std::to_string(since.count()) + " " + std::string(phase) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace vyr
