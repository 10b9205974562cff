#include "main/server_time.hpp"

#include <gtest/gtest.h>

namespace vyr {
namespace {

using std::chrono::milliseconds;

TEST(ServerTime, MapsAServerStampThroughAReadingAcrossTheWrap) {
  const SteadyTime base{std::chrono::hours(5)};
  struct Case {
    const char* name;
    uint32_t read_at;  // the server time of the reading, taken at `base`
    uint32_t stamp;
    milliseconds after_base;
  };
  const Case cases[] = {
      {"at the reading", 1000, 1000, milliseconds(0)},
      {"after it", 1000, 8759, milliseconds(7759)},
      {"before it", 1000, 990, milliseconds(-10)},
      {"after it, past the wrap", 0xFFFFFF00u, 0x10u, milliseconds(0x110)},
      {"before it, behind the wrap", 5, 0xFFFFFFFBu, milliseconds(-10)},
      {"at the far end of the range", 0, 0x7FFFFFFFu, milliseconds(0x7FFFFFFF)},
  };
  for (const auto& c : cases) {
    ServerClockReading reading{c.read_at, base, {}};
    EXPECT_EQ(server_to_local(c.stamp, reading) - base, c.after_base) << c.name;
  }
}

TEST(ServerTime, ARoundTripReadingSitsAtItsMiddle) {
  const SteadyTime sent{std::chrono::seconds(100)};
  auto reading = reading_from_round_trip(sent, sent + milliseconds(4), 77);
  EXPECT_EQ(reading.server_ms, 77u);
  EXPECT_EQ(reading.local, sent + milliseconds(2));
  EXPECT_EQ(reading.round_trip, milliseconds(4));
  // A key stamped 7 ms after the reading's server time happened 9 ms after the request left.
  EXPECT_EQ(server_to_local(84, reading), sent + milliseconds(9));
}

}  // namespace
}  // namespace vyr
