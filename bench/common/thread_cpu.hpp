#pragma once
// Processor time of the calling thread: a loaded machine stretches it less than the wall time.

#include <time.h>

namespace vyr::bench {

inline double thread_cpu_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace vyr::bench
