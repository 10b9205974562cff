// Images in the element tree: sized by style or by their pixels, painted into the scene with their corner
// radii, opacity and the clip of the box around them, and drawn by the software renderer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ui/app.hpp"
#include "ui/div.hpp"
#include "ui/img.hpp"
#include "ui/platform/headless/headless_platform.hpp"
#include "ui/render/png_writer.hpp"

namespace vyr::ui {
namespace {

const Hsla kPaper = hsla_from_rgb(0xf4f1ea);
const Hsla kInk = hsla_from_rgb(0x202020);

// 64 x 48: red grows to the right, green downwards, a black frame around.
std::shared_ptr<const Image> photo() {
  // The gradient gives the texels inside the frame different colours, so a shifted or wrongly
  // scaled image shows up in a single pixel. The largest products, 63 * 4 = 252 and 47 * 5 = 235,
  // still fit in a byte.
  RgbaImage pixels(64, 48);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      bool frame = x == 0 || y == 0 || x == 63 || y == 47;
      pixels.at(x, y) =
          frame ? Rgba8{0, 0, 0, 255} : Rgba8{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 5), 140, 255};
    }
  }
  return Image::create(std::move(pixels));
}

class Gallery final : public View {
 public:
  // One image shared by the four elements; the paint test compares pointers to see that none of
  // them made its own.
  std::shared_ptr<const Image> image = photo();
  // Padding and gaps of 10 px put the boxes at x = 10, 84, 222 and 328, all at y = 10. The
  // expected bounds and the sampled pixels below are built on these positions.
  AnyElement render(Window&, App&) override {
    return into_any(div()
                        .size_full()
                        .flex_row()
                        .items_start()
                        .gap(10)
                        .padding(10)
                        .bg(kPaper)
                        .child(img(image).id("natural"))
                        .child(img(image).id("wide").w(128))
                        .child(img(image).id("framed").size(96).rounded(24).border(4).border_color(kInk).opacity(0.5f))
                        .child(div().id("window").size(40).overflow_hidden().child(img(image).w(128))));
  }
};

class ImageElement : public ::testing::Test {
 protected:
  void SetUp() override {
    window = app.open_window({"images", {400, 140}}, [this](Window&, App&) {
      view = std::make_shared<Gallery>();
      return view;
    });
    platform.run_until_idle(app);
  }
  // Copies the image quads in painting order, which follows the order of the children: index 2 is
  // "framed" and index 3 the image inside "window".
  std::vector<ImageQuad> images() const {
    std::vector<ImageQuad> out;
    for (const auto& p : window->scene().primitives) {
      if (auto* i = std::get_if<ImageQuad>(&p)) out.push_back(*i);
    }
    return out;
  }

  HeadlessPlatform platform;
  App app{platform};
  std::shared_ptr<Gallery> view;
  std::shared_ptr<Window> window;
};

TEST_F(ImageElement, SizedByItsPixelsOrByItsStyleKeepingTheAspectRatio) {
  EXPECT_EQ(*window->bounds_of("natural"), (Bounds{{10, 10}, {64, 48}}));
  // 128 px is twice the image's 64, so the height becomes 2 * 48 = 96.
  EXPECT_EQ(*window->bounds_of("wide"), (Bounds{{84, 10}, {128, 96}})) << "width given, height follows";
  EXPECT_EQ(*window->bounds_of("framed"), (Bounds{{222, 10}, {96, 96}}));
}

TEST_F(ImageElement, PaintsInsideTheBorderWithRadiiOpacityAndTheClipOfItsBox) {
  auto painted = images();
  ASSERT_EQ(painted.size(), 4u);
  for (const auto& p : painted) EXPECT_EQ(p.image, view->image);
  // The 4 px border moves the image from (222, 10) to (226, 14) and takes 8 px off each side of
  // 96. The radius shrinks from 24 to 20 in the same way.
  EXPECT_EQ(painted[2].bounds, (Bounds{{226, 14}, {88, 88}}));
  EXPECT_EQ(painted[2].radii, (Corners<float>{20, 20, 20, 20})) << "the radius of the border's inner edge";
  EXPECT_EQ(painted[2].opacity, 0.5f);
  // Clipping does not resize the image: it keeps 128 x 96 and is cut by the 40 px box when drawn.
  EXPECT_EQ(painted[3].bounds.size, (Size{128, 96}));
  EXPECT_EQ(painted[3].clip, *window->bounds_of("window"));
}

TEST_F(ImageElement, ScreenshotShowsThePixelsWhereTheLayoutPutThem) {
  auto shot = screenshot(app, *window);
  ASSERT_TRUE(shot.has_value()) << shot.error();
  ASSERT_TRUE(write_png(std::filesystem::current_path() / "ui_images.png", *shot));
  const RgbaImage& pixels = view->image->pixels();
  for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {30, 20}, {62, 46}, {63, 47}}) {
    EXPECT_EQ(shot->at(10 + x, 10 + y), pixels.at(x, y))
        << "natural size is copied texel for texel at " << x << "," << y;
  }
  // Scaled images may blend neighbouring texels, so each channel may be off by up to 4.
  auto close = [](Rgba8 got, Rgba8 want) {
    return std::abs(got.r - want.r) <= 4 && std::abs(got.g - want.g) <= 4 && std::abs(got.b - want.b) <= 4;
  };
  EXPECT_TRUE(close(shot->at(84 + 61, 10 + 41), pixels.at(30, 20))) << "twice the size: texel (30, 20) at (61, 41)";
  EXPECT_EQ(shot->at(84 + 127, 10 + 95), (Rgba8{0, 0, 0, 255})) << "the frame reaches the scaled corner";

  // The centre of the 88 px image lies over texel (32, 24). Its red of 128 at half opacity over
  // the paper's 244 gives about 186.
  Rgba8 paper = to_rgba8(kPaper), faded = shot->at(226 + 44, 14 + 44), under = pixels.at(32, 24);
  EXPECT_NEAR(faded.r, (under.r + paper.r) / 2, 4) << "half the image over the paper";
  EXPECT_NEAR(faded.b, (under.b + paper.b) / 2, 4);
  EXPECT_EQ(shot->at(222, 10), paper) << "outside the rounded border";
  // 16 px from the centre of the corner arc on both axes is about 22.6 px away, between the inner
  // radius of 20 and the outer one of 24. The unmixed ink also shows that the opacity is not
  // applied to the border.
  EXPECT_EQ(shot->at(230, 18), to_rgba8(kInk)) << "the border's arc, beyond the image's cut corner";

  Bounds clip = *window->bounds_of("window");
  int right = static_cast<int>(clip.right()), bottom = static_cast<int>(clip.bottom());
  // The last column inside the clip is 39 px into an image drawn at twice its size, hence texel
  // 19; row 20 is 10 px down, hence texel 5.
  EXPECT_TRUE(close(shot->at(right - 1, 20), pixels.at(19, 5))) << "inside the clip";
  EXPECT_EQ(shot->at(right, 20), paper) << "the rest of the image is clipped";
  EXPECT_EQ(shot->at(right - 10, bottom), paper);
}

}  // namespace
}  // namespace vyr::ui
