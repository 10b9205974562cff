/*
 * Pairs a server stamp with the middle of its round trip, then maps other stamps through that
 * pair.
 */
#include "main/server_time.hpp"

namespace vyr {

ServerClockReading reading_from_round_trip(SteadyTime sent, SteadyTime answered, uint32_t server_ms) {
  auto round_trip = answered - sent;
  return {server_ms, sent + round_trip / 2, round_trip};
}

SteadyTime server_to_local(uint32_t server_ms, const ServerClockReading& reading) {
  // From a reading at 4294967290, stamp 4 is 10 ms later.
  auto since = static_cast<int32_t>(server_ms - reading.server_ms);
  return reading.local + std::chrono::milliseconds(since);
}

}  // namespace vyr
