#pragma once

// The display server stamps input events with its own clock: milliseconds in 32 bits, which wrap
// every 49.7 days, on an origin and possibly a rate of its own. A reading of both clocks at one
// moment maps a server time onto this process's monotonic clock.

#include <chrono>
#include <cstdint>

namespace vyr {

using SteadyTime = std::chrono::steady_clock::time_point;

struct ServerClockReading {
  uint32_t server_ms = 0;
  SteadyTime local;
  // How long the round trip that took the reading lasted: its uncertainty is half of that.
  std::chrono::nanoseconds round_trip{};
};

// A server time taken while the local clock went from `sent` to `answered`: it fell somewhere in
// between, so it is set at the middle.
ServerClockReading reading_from_round_trip(SteadyTime sent, SteadyTime answered, uint32_t server_ms);

// The local time of a server time. The two are at most 24 days apart either way, so the difference
// of the 32-bit stamps taken as signed is the true one across a wrap.
SteadyTime server_to_local(uint32_t server_ms, const ServerClockReading& reading);

}  // namespace vyr
