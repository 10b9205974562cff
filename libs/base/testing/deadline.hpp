#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string_view>

namespace vyr::testing {

// How long a test waits for another thread or process before it calls the wait stuck. A busy
// machine makes every wait several times slower, while a stuck one never ends: so it is long,
// yet short of the default per-test limit (300 s), so a stuck wait fails with its own message.
inline constexpr std::chrono::seconds kPatience{240};

// Runs `step` on a thread of its own and waits for it at most `limit`. A step that hangs ends
// the whole test program with a failure, so a hang fails the run instead of stalling it.
inline void finish_within(std::chrono::seconds limit, std::string_view what, const std::function<void()>& step) {
  auto run = std::async(std::launch::async, step);
  if (run.wait_for(limit) == std::future_status::ready) return run.get();
  std::fprintf(stderr, "FAILED: %.*s did not finish within %llds\n", static_cast<int>(what.size()), what.data(),
               static_cast<long long>(limit.count()));
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace vyr::testing
