/*
 * Flushes stderr by hand because abort does not promise to flush open streams.
 */
#include "base/fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace vyr {

void fatal(std::string_view message) noexcept {
  std::fprintf(stderr, "vyr: fatal: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace vyr
