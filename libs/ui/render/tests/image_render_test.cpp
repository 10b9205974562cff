/*
 * Draws images through a Renderer into offscreen targets and probes the pixels for scaling, clip,
 * opacity and round corners, then counts texture uploads. Tests go through the fixture's frame(),
 * which clears a target to white, draws one scene and reads the pixels back. The target and
 * renderer are made on first use and then kept, so each call is one more frame for the same
 * texture cache, and the upload test depends on the order of its calls.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ui/image.hpp"
#include "ui/render/offscreen_target.hpp"
#include "ui/render/renderer.hpp"

namespace vyr::ui {
namespace {

constexpr Rgba8 kWhite{255, 255, 255, 255};
constexpr Rgba8 kRed{255, 0, 0, 255};
constexpr Rgba8 kGreen{0, 160, 0, 255};
constexpr Rgba8 kBlue{0, 0, 255, 255};
constexpr Bounds kAll{{0, 0}, {240, 160}};

// 2 x 2 texels: red, green / blue, transparent.
std::shared_ptr<const Image> quadrants() {
  RgbaImage pixels(2, 2);
  pixels.at(0, 0) = kRed;
  pixels.at(1, 0) = kGreen;
  pixels.at(0, 1) = kBlue;
  pixels.at(1, 1) = {0, 0, 0, 0};
  return Image::create(std::move(pixels));
}

ImageQuad image_quad(std::shared_ptr<const Image> image, Bounds bounds, Bounds clip = kAll, float radius = 0,
                     float opacity = 1) {
  return ImageQuad{bounds, clip, {radius, radius, radius, radius}, opacity, std::move(image)};
}

// Colour only: the software blender leaves the target's alpha slightly below opaque, which nothing shows.
// The tolerance covers the filter's fixed-point rounding.
bool near(Rgba8 got, Rgba8 want, int tolerance = 16) {
  return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
         std::abs(got.b - want.b) <= tolerance;
}

std::string show(Rgba8 c) {
  return "rgba(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
         std::to_string(c.a) + ")";
}

// One renderer kept across frames, so its texture cache lives as long as a window's would.
class ImageRenderTest : public ::testing::Test {
 protected:
  RgbaImage frame(std::vector<Primitive> primitives, float scale = 1) {
    // Every scale but 1 shares the second slot, whose size is set by the first such call, so a
    // test can use just one scale besides 1.
    auto& target = scale == 1 ? target_ : scaled_target_;
    if (!target) {
      auto made = OffscreenRenderTarget::create(static_cast<int>(240 * scale), static_cast<int>(160 * scale));
      EXPECT_TRUE(made.has_value()) << made.error();
      target = std::make_unique<OffscreenRenderTarget>(std::move(*made));
      (scale == 1 ? renderer_ : scaled_renderer_) = std::make_unique<Renderer>(target->renderer(), text_);
    }
    target->clear(kWhite);
    (scale == 1 ? renderer_ : scaled_renderer_)->draw(Scene{{240, 160}, scale, std::move(primitives)});
    return target->read_pixels();
  }
  // The renderer for scale 1, which exists only after frame() has run at that scale.
  Renderer& renderer() { return *renderer_; }

 private:
  TextSystem text_;
  // Members are destroyed in reverse order, so the renderers go before the targets and the text
  // system they borrow.
  std::unique_ptr<OffscreenRenderTarget> target_, scaled_target_;
  std::unique_ptr<Renderer> renderer_, scaled_renderer_;
};

TEST_F(ImageRenderTest, TexelsAreScaledIntoTheBoundsAndTransparencyShowsWhatIsBelow) {
  for (float scale : {1.0f, 2.0f}) {
    auto shot = frame({image_quad(quadrants(), {{20, 20}, {80, 80}})}, scale);
    // Takes logical coordinates, so the same probes serve both scales. With bounds from 20 to 100
    // the texel centres lie at 20 + 80 / 4 = 40 and 20 + 80 * 3 / 4 = 80, where filtering mixes in
    // next to nothing of the neighbours.
    auto at = [&](int x, int y) { return shot.at(static_cast<int>(x * scale), static_cast<int>(y * scale)); };
    EXPECT_TRUE(near(at(40, 40), kRed)) << show(at(40, 40)) << " scale " << scale;
    EXPECT_TRUE(near(at(80, 40), kGreen)) << show(at(80, 40)) << " scale " << scale;
    EXPECT_TRUE(near(at(40, 80), kBlue)) << show(at(40, 80)) << " scale " << scale;
    EXPECT_TRUE(near(at(80, 80), kWhite)) << show(at(80, 80)) << " transparent texel, scale " << scale;
    EXPECT_TRUE(near(at(20, 20), kRed)) << show(at(20, 20)) << " first pixel inside, scale " << scale;
    EXPECT_TRUE(near(at(99, 21), kGreen)) << show(at(99, 21)) << " last pixel inside, scale " << scale;
    // The bounds cover 20 up to but not including 100. Outside them nothing may be drawn, so these
    // pixels are compared exactly.
    EXPECT_EQ(at(19, 40), kWhite) << "scale " << scale;
    EXPECT_EQ(at(100, 40), kWhite) << "scale " << scale;
    EXPECT_EQ(at(40, 100), kWhite) << "scale " << scale;
  }
}

TEST_F(ImageRenderTest, ClipAndOpacityApplyWithAndWithoutRoundedCorners) {
  for (float radius : {0.0f, 12.0f}) {
    // The clip ends at x 60, the middle of the image, so the red and blue half stays and the green
    // one goes.
    Bounds left_half{{0, 0}, {60, 160}};
    auto shot = frame({image_quad(quadrants(), {{20, 20}, {80, 80}}, left_half, radius, 0.5f)});
    // Half of red's 0 and half of the white's 255 give about 128 in green and blue, while red
    // stays 255.
    EXPECT_TRUE(near(shot.at(40, 40), Rgba8{255, 128, 128, 255}))
        << show(shot.at(40, 40)) << " half-faded red, radius " << radius;
    EXPECT_TRUE(near(shot.at(40, 80), Rgba8{128, 128, 255, 255})) << show(shot.at(40, 80)) << " radius " << radius;
    EXPECT_EQ(shot.at(60, 40), kWhite) << "clipped, radius " << radius;
    EXPECT_EQ(shot.at(80, 40), kWhite) << "clipped, radius " << radius;
  }
}

TEST_F(ImageRenderTest, RoundedCornersCutTheImageAndKeepStraightEdgesSolid) {
  auto shot = frame({image_quad(quadrants(), {{20, 20}, {80, 80}}, kAll, 16)});
  EXPECT_EQ(shot.at(20, 20), kWhite) << "outside the arc";
  EXPECT_EQ(shot.at(99, 20), kWhite);
  EXPECT_EQ(shot.at(20, 99), kWhite);
  // The corner's arc ends 16 px from the corner, at y 36, so the edge has to be solid at 40.
  EXPECT_TRUE(near(shot.at(20, 40), kRed)) << show(shot.at(20, 40)) << " left edge below the arc";
  EXPECT_TRUE(near(shot.at(40, 20), kRed)) << show(shot.at(40, 20)) << " top edge beside the arc";
  EXPECT_TRUE(near(shot.at(80, 40), kGreen)) << show(shot.at(80, 40));
  // The pixel's centre is about 16.3 px from the arc's centre at (36, 36), just past the radius of
  // 16, so it is partly covered.
  Rgba8 arc = shot.at(24, 24);  // on the arc: partly red, partly the white below
  EXPECT_GE(arc.r, 240);
  // Red and white both have 255 in the red channel, so only green tells how much of each is in the
  // pixel.
  EXPECT_GT(arc.g, 40);
  EXPECT_LT(arc.g, 215);
}

TEST_F(ImageRenderTest, TextureIsUploadedOnceAndKeptWhileFramesDrawTheImage) {
  auto image = quadrants();
  // The software renderer keeps an image scaled to each size it is drawn at, so these keep one size.
  auto shot = frame({image_quad(image, {{20, 20}, {100, 100}}), image_quad(image, {{125, 20}, {100, 100}})});
  EXPECT_EQ(renderer().image_uploads(), 1u) << "two draws of one image share its texture";
  EXPECT_TRUE(near(shot.at(130, 30), kRed)) << show(shot.at(130, 30));

  shot = frame({image_quad(image, {{10, 10}, {100, 100}})});
  EXPECT_EQ(renderer().image_uploads(), 1u) << "moved, still the same texture";
  EXPECT_TRUE(near(shot.at(85, 35), kGreen)) << show(shot.at(85, 35)) << " the cached texture draws the same texels";

  // One frame that does not draw the image is enough to drop its texture, so the next draw takes
  // the count from 1 to 2.
  frame({});
  frame({image_quad(image, {{10, 10}, {100, 100}})});
  EXPECT_EQ(renderer().image_uploads(), 2u) << "a frame without the image dropped its texture";

  RgbaImage same_pixels = image->pixels();
  // The first image is still cached from the frame before, so the one new upload is that of the
  // copy, which has equal pixels but is another Image.
  frame({image_quad(image, {{10, 10}, {100, 100}}), image_quad(Image::create(same_pixels), {{120, 10}, {10, 10}})});
  EXPECT_EQ(renderer().image_uploads(), 3u) << "textures are found by image, not by content";
}

}  // namespace
}  // namespace vyr::ui
