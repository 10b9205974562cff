/*
 * Checks the conversion of packed RGB and RGBA numbers to hue, saturation, lightness and alpha,
 * each a fraction from 0 to 1.
 */
#include "base/hsla.hpp"

#include <gtest/gtest.h>

namespace vyr {
namespace {

TEST(Hsla, HueWrapsAndGreysHaveNoHueOrSaturation) {
  struct Case {
    uint32_t rgb;
    Hsla expected;
  };
  const Case cases[] = {
      {0x808080, {0, 0, 128 / 255.0f, 1}},
      {0xFFFFFF, {0, 0, 1, 1}},
      {0x000000, {0, 0, 0, 1}},
      {0xFF0000, {0, 1, 0.5f, 1}},
      {0xFF0080, {(6 - 128 / 255.0f) / 6, 1, 0.5f, 1}},  // negative (g-b)/d raised by 6
      {0x00FF00, {2.0f / 6, 1, 0.5f, 1}},
      {0x0000FF, {4.0f / 6, 1, 0.5f, 1}},
  };
  // For 0xFF0080 red is the maximum, g-b is -128/255 and d is 1, so the hue is (6 - 0.502) / 6,
  // about 0.916.
  for (const auto& c : cases) {
    Hsla got = hsla_from_rgb(c.rgb);
    EXPECT_NEAR(got.h, c.expected.h, 1e-6) << std::hex << c.rgb;
    EXPECT_NEAR(got.s, c.expected.s, 1e-6) << std::hex << c.rgb;
    EXPECT_NEAR(got.l, c.expected.l, 1e-6) << std::hex << c.rgb;
    EXPECT_EQ(got.a, 1.0f) << std::hex << c.rgb;
  }
  Hsla translucent = hsla_from_rgba(0x00FF0080);
  // Alpha comes from the lowest byte.
  EXPECT_EQ(translucent, (Hsla{hsla_from_rgb(0x00FF00).h, 1, 0.5f, 0x80 / 255.0f}));
}

}  // namespace
}  // namespace vyr
