#pragma once

#include <cstdint>
#include <limits>

namespace vyr {

// A generation no result was computed for: background results carry the generation they were
// started with and are dropped when it is no longer the newest.
inline constexpr uint64_t kNoGeneration = std::numeric_limits<uint64_t>::max();

}  // namespace vyr
