#include "ui/render/mask_painter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace vyr::ui {
namespace {

struct ShadowCase {
  float sigma;
  int box;  // side of the square box
};

class ShadowTest : public ::testing::TestWithParam<ShadowCase> {};

// Rows and columns are blurred by different code paths; a square shadow must come out the same either way.
TEST_P(ShadowTest, IsSymmetricAndKeepsItsMass) {
  auto [sigma, side] = GetParam();
  int margin = static_cast<int>(std::ceil(3 * sigma));
  RgbaImage image = paint_shadow(side, side, {4, 4, 4, 4}, sigma, margin, {10, 20, 30, 200});
  int n = side + 2 * margin;
  ASSERT_EQ(image.width, n);
  ASSERT_EQ(image.height, n);
  double mass = 0;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      uint8_t a = image.at(x, y).a;
      mass += a;
      ASSERT_NEAR(a, image.at(y, x).a, 1) << x << "," << y;
      ASSERT_NEAR(a, image.at(n - 1 - x, y).a, 1) << x << "," << y;
      ASSERT_NEAR(a, image.at(x, n - 1 - y).a, 1) << x << "," << y;
      ASSERT_EQ(image.at(x, y).r, 10);
    }
  }
  // Blurring moves coverage around but keeps it; the margin holds all but a sliver of it.
  double area = side * side - (4 - std::numbers::pi) * 16;
  EXPECT_NEAR(mass / 200, area, area * 0.01 + n);
}

// Across a straight edge a Gaussian blur is the normal distribution's tail.
TEST_P(ShadowTest, EdgeFollowsTheGaussian) {
  auto [sigma, side] = GetParam();
  int margin = static_cast<int>(std::ceil(3 * sigma));
  RgbaImage image = paint_shadow(side, side, {}, sigma, margin, {0, 0, 0, 255});
  int middle = margin + side / 2;
  for (int x = 0; x < middle; ++x) {
    double outside = margin - (x + 0.5);  // from the box's left edge to the pixel centre
    double expected = 0.5 * std::erfc(outside / (sigma * std::sqrt(2.0)));
    EXPECT_NEAR(image.at(x, middle).a / 255.0, expected, 0.03) << "x " << x;
  }
}

INSTANTIATE_TEST_SUITE_P(Sigmas, ShadowTest,
                         ::testing::Values(ShadowCase{2, 24}, ShadowCase{8, 64}, ShadowCase{30, 200}),
                         [](const auto& instance) {
                           return "sigma" + std::to_string(static_cast<int>(instance.param.sigma));
                         });

}  // namespace
}  // namespace vyr::ui
