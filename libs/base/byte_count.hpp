#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vyr {

// Plain byte loops with byte-wide partial sums, written so that the compiler vectorises them: a run
// of this many bytes cannot overflow a byte's sum.
inline constexpr size_t kByteSumRun = 255;

// Bytes of p[0, n) for which `take` holds.
template <class Take>
uint64_t count_bytes(const unsigned char* p, size_t n, Take take) {
  uint64_t count = 0;
  for (size_t i = 0; i < n;) {
    size_t run = std::min(n - i, kByteSumRun);
    unsigned char part = 0;
    for (size_t j = 0; j < run; ++j) part = static_cast<unsigned char>(part + take(p[i + j]));
    count += part;
    i += run;
  }
  return count;
}

}  // namespace vyr
