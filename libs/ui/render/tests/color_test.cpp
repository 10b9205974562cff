/*
 * Checks that packed colours come back from Hsla with exactly the 8-bit channels they started
 * with.
 */
#include "ui/color.hpp"

#include <gtest/gtest.h>

namespace vyr::ui {
namespace {

TEST(Color, HexRoundTripsThroughHsla) {
  for (uint32_t rgb : {0x000000u, 0xffffffu, 0xff0000u, 0x00ff00u, 0x0000ffu, 0x1e1e2eu, 0x7f7f7fu, 0xf5c2e7u,
                       0x3b82f6u, 0xabcdefu}) {
    Rgba8 c = to_rgba8(hsla_from_rgb(rgb));
    EXPECT_EQ(c, (Rgba8{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb),
                        255}))
        << std::hex << rgb;
  }
  // In this form the lowest byte is the alpha, so 0x80 has to survive beside the colour.
  EXPECT_EQ(to_rgba8(hsla_from_rgba(0x11223380)), (Rgba8{0x11, 0x22, 0x33, 0x80}));
}

}  // namespace
}  // namespace vyr::ui
