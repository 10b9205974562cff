#pragma once

// A measurement aid for the keystroke benchmark (VYR_KEY_LATENCY_LOG=PATH): for every key press,
// the time from SDL taking it off the display connection to the end of the present of the next
// frame, which is the first to show it, appended to PATH in microseconds, one line each.

#include <chrono>
#include <memory>
#include <vector>

#include "base/unique_fd.hpp"

union SDL_Event;

namespace vyr {

class KeyLatencyLog {
 public:
  // The log the environment asks for; none when it asks for none or PATH cannot be opened.
  static std::unique_ptr<KeyLatencyLog> from_environment();
  explicit KeyLatencyLog(UniqueFd out);
  ~KeyLatencyLog();
  KeyLatencyLog(const KeyLatencyLog&) = delete;
  KeyLatencyLog& operator=(const KeyLatencyLog&) = delete;

  // Call after each presented frame.
  void frame_presented();

 private:
  static int watch(void* self, SDL_Event* event);

  UniqueFd out_;
  std::vector<std::chrono::steady_clock::time_point> pending_;
};

}  // namespace vyr
