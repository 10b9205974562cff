/*
 * Tests how each kind of primitive comes out by drawing a few of them and probing single pixels.
 * Most tests go through the fixture's render(), which makes a new target and Renderer for each
 * call, clears to white, draws one scene and reads the pixels back, so no cached texture carries
 * over from one image to the next. blend() turns a probed pixel into a share of the expected
 * colour where edges are soft. The last two tests use the glyph atlas directly and write a
 * rendered image to a file.
 */
#include "ui/render/renderer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "ui/render/offscreen_target.hpp"
#include "ui/render/png_writer.hpp"
#include "ui/text/tests/font_files.hpp"

namespace vyr::ui {
namespace {

const Hsla kWhite = hsla_from_rgb(0xffffff);
const Hsla kBlack = hsla_from_rgb(0x000000);
const Hsla kRed = hsla_from_rgb(0xff0000);
const Hsla kBlue = hsla_from_rgb(0x0000ff);

class RendererTest : public ::testing::Test {
 protected:
  // The same size as the scene in render(), so a primitive with this clip is cut only by the
  // target's edge.
  static constexpr Bounds kAll{{0, 0}, {240, 160}};

  void SetUp() override { testing::add_bundled_fonts(text); }

  // Renders `primitives` over white at `scale`.
  RgbaImage render(std::vector<Primitive> primitives, float scale = 1) {
    auto target = OffscreenRenderTarget::create(static_cast<int>(240 * scale), static_cast<int>(160 * scale));
    EXPECT_TRUE(target.has_value()) << target.error();
    target->clear(to_rgba8(kWhite));
    // Declared after the target it borrows, so it is destroyed first.
    Renderer renderer(target->renderer(), text);
    renderer.draw(Scene{{240, 160}, scale, std::move(primitives)});
    return target->read_pixels();
  }

  static Quad quad(Bounds bounds, Fill fill, float radius = 0, float border = 0, Hsla border_color = kBlack) {
    return Quad{bounds, kAll, fill, {border, border, border, border}, border_color, {radius, radius, radius, radius}};
  }

  GlyphRun text_run(std::string_view s, Point origin, float size = 16) {
    // The run covers all bytes of `s`. Shaping gives positions from the start of the line, so
    // `origin`, whose y is the baseline, is added to each glyph below.
    TextRun run{s.size(), testing::geist(), kBlack, {}};
    auto line = text.shape_line(s, size, std::span(&run, 1));
    GlyphRun glyphs{kAll, kBlack, {}};
    for (const auto& g : line->glyphs) {
      glyphs.glyphs.push_back({{g.font, g.glyph, size, 0}, {origin.x + g.x, origin.y + g.y_offset}});
    }
    return glyphs;
  }

  TextSystem text;
};

// How far a pixel went from white towards `to`, 0..1, judged on the channel that changes most.
float blend(Rgba8 px, Rgba8 to) {
  auto amount = [](uint8_t got, uint8_t target) {
    // A channel that is 255 in the target colour cannot move away from white, so it gives -1 and
    // loses to the others. For red, the pixel (255, 128, 128) gives -1, 0.5 and 0.5, so the result
    // is 0.5. At least one channel of `to` must be below 255.
    return target == 255 ? -1.0f : (255.0f - static_cast<float>(got)) / (255.0f - static_cast<float>(target));
  };
  return std::max({amount(px.r, to.r), amount(px.g, to.g), amount(px.b, to.b)});
}

TEST_F(RendererTest, RoundedQuadHasTransparentCornersBlendedArcAndSolidBody) {
  auto image = render({quad({{10, 10}, {80, 60}}, kRed, 12)});
  Rgba8 red = to_rgba8(kRed);
  EXPECT_EQ(image.at(10, 10), to_rgba8(kWhite)) << "outside the arc";
  EXPECT_EQ(image.at(50, 40), red);
  EXPECT_EQ(image.at(10, 40), red) << "straight edge stays sharp";
  EXPECT_EQ(image.at(89, 40), red);
  EXPECT_EQ(image.at(90, 40), to_rgba8(kWhite));
  // The arc's centre is (22, 22) and this pixel's centre is 8.5 px from it both ways, about 12.02
  // in all against a radius of 12, so roughly half of it is covered.
  float arc = blend(image.at(13, 13), red);
  EXPECT_GT(arc, 0.2f);
  EXPECT_LT(arc, 0.8f);
  // The quad spans 10 to 90 by 10 to 70, so (13, 13) mirrors to (99 - 13, 79 - 13) = (86, 66).
  EXPECT_NEAR(blend(image.at(86, 66), red), arc, 0.05) << "corners are symmetric";
}

TEST_F(RendererTest, HalfPixelBorderBlendsWithTheFill) {
  Rgba8 blue = to_rgba8(kBlue);
  for (float radius : {0.0f, 6.0f}) {
    auto image = render({quad({{10, 10}, {80, 40}}, kBlue, radius, 0.5f, kBlack)});
    Rgba8 top = image.at(50, 10);
    // Black covers half of the outermost pixel and blue the rest, so blue drops from 255 to about
    // 128.
    EXPECT_NEAR(top.b, 128, 3) << "radius " << radius;
    // Neither colour has any red, so a value above 0 would mean that the white below shows through
    // the edge.
    EXPECT_EQ(top.r, 0);
    EXPECT_NEAR(image.at(10, 30).b, 128, 3) << "left edge, radius " << radius;
    EXPECT_NEAR(image.at(89, 30).b, 128, 3) << "right edge, radius " << radius;
    EXPECT_NEAR(image.at(50, 49).b, 128, 3) << "bottom edge, radius " << radius;
    EXPECT_EQ(image.at(50, 11), blue) << "radius " << radius;
    EXPECT_EQ(image.at(50, 9), to_rgba8(kWhite)) << "radius " << radius;
  }
}

TEST_F(RendererTest, OneSidedBorderOnlyMarksThatSide) {
  Quad q = quad({{10, 10}, {80, 40}}, kWhite);
  // The third width is the bottom one; the quad covers y 10 to 50, so its border is row 49.
  q.border_widths = {0, 0, 1, 0};
  auto image = render({q});
  EXPECT_EQ(image.at(50, 49), to_rgba8(kBlack));
  EXPECT_EQ(image.at(50, 10), to_rgba8(kWhite));
  EXPECT_EQ(image.at(10, 30), to_rgba8(kWhite));
}

TEST_F(RendererTest, VerticalGradientRunsFromTopToBottomColour) {
  for (float radius : {0.0f, 8.0f}) {
    auto image = render({quad({{10, 10}, {40, 100}}, LinearGradient{kRed, kBlue}, radius)});
    Rgba8 top = image.at(30, 10), bottom = image.at(30, 109), middle = image.at(30, 60);
    // The first row's centre is already half a pixel into the gradient, so the end colours are
    // only nearly reached.
    EXPECT_GT(top.r, 245);
    EXPECT_LT(top.b, 10);
    EXPECT_LT(bottom.r, 10);
    EXPECT_GT(bottom.b, 245);
    // Row 60 is halfway down the 100 rows from 10 to 109, where red has fallen to about half of
    // 255.
    EXPECT_NEAR(middle.r, 127, 6);
    // Red may stay level or fall from row to row but not rise, which would show as a band.
    for (int y = 11; y < 110; ++y) EXPECT_LE(image.at(30, y).r, image.at(30, y - 1).r) << "row " << y;
  }
}

TEST_F(RendererTest, ShadowIsDarkUnderTheBoxAndFadesOutside) {
  for (auto box : {Bounds{{60, 40}, {120, 80}}, Bounds{{100, 70}, {20, 10}}}) {  // nine-sliced and whole
    auto image = render({Shadow{box, kAll, {6, 6, 6, 6}, kBlack, 12}});
    int cx = static_cast<int>(box.left() + box.size.width / 2), cy = static_cast<int>(box.top() + box.size.height / 2);
    int right = static_cast<int>(box.right());
    float inside = blend(image.at(cx, cy), {0, 0, 0, 255});
    float edge = blend(image.at(right, cy), {0, 0, 0, 255});
    float outside = blend(image.at(right + 8, cy), {0, 0, 0, 255});
    EXPECT_GT(inside, edge);
    EXPECT_GT(edge, outside);
    EXPECT_GT(outside, 0.0f) << "the blur reaches past the box";
    // If 12 were the blur's standard deviation, 20 px would be less than two of them and still
    // grey, so pure white here needs a narrower blur.
    EXPECT_EQ(image.at(right + 20, cy), to_rgba8(kWhite)) << "beyond three deviations";
    // Going right the shadow may only get lighter; a seam where stretched parts meet would break
    // this.
    for (int x = right - 10; x < right + 20; ++x) EXPECT_GE(image.at(x, cy).r, image.at(x - 1, cy).r);
  }
}

TEST_F(RendererTest, GlyphRunInksWhereTheTextIs) {
  auto line_metrics = text.metrics(text.font_id(testing::geist()), 16);
  auto run = text_run("Hello", {20, 60});
  // Comes to the last glyph's origin plus one advance, where the word ends.
  float right = 20 + run.glyphs.back().origin.x - 20 + line_metrics.advance;
  auto image = render({run});
  int dark_inside = 0, dark_outside = 0;
  for (int y = 0; y < 160; ++y) {
    for (int x = 0; x < 240; ++x) {
      bool dark = image.at(x, y).r < 128;
      // One pixel of slack at the left, right and top allows for soft glyph edges.
      bool inside = x >= 19 && x <= right + 1 && y >= 60 - line_metrics.ascent - 1 && y <= 60 + line_metrics.descent;
      (inside ? dark_inside : dark_outside) += dark;
    }
  }
  EXPECT_GT(dark_inside, 60);
  EXPECT_EQ(dark_outside, 0);
  EXPECT_LT(image.at(21, 52).r, 128) << "the stem of the H";
}

TEST_F(RendererTest, ClipLimitsEveryPrimitive) {
  Bounds clip{{40, 40}, {20, 20}};
  Quad q = quad({{0, 0}, {240, 160}}, kRed);
  q.clip = clip;
  // At size 24 with the baseline at 50 the letters reach above and beside the clip, so they would
  // ink the probes outside it if the clip were ignored.
  GlyphRun run = text_run("MMMMMMMMMM", {0, 50}, 24);
  run.clip = clip;
  auto image = render({q, run});
  EXPECT_EQ(image.at(39, 50), to_rgba8(kWhite));
  EXPECT_EQ(image.at(60, 50), to_rgba8(kWhite));
  EXPECT_EQ(image.at(50, 39), to_rgba8(kWhite));
  // The pixel can be red or the black of a letter, so it is only required not to be white.
  EXPECT_NE(image.at(40, 40), to_rgba8(kWhite));
}

TEST_F(RendererTest, UnderlinesStraightAndWavy) {
  auto image = render({Underline{{20, 40.5f}, 100, 1, kBlack, false, kAll},
                       Underline{{20, 80}, 100, 1, kRed, true, kAll}});
  // Although the underline's y is 40.5, row 40 has to be fully black, not shared between two
  // half-covered rows.
  for (int x = 20; x < 120; ++x) EXPECT_EQ(image.at(x, 40), to_rgba8(kBlack)) << x;
  EXPECT_EQ(image.at(19, 40), to_rgba8(kWhite));
  EXPECT_EQ(image.at(120, 40), to_rgba8(kWhite));
  int rows_touched = 0;
  for (int y = 70; y < 90; ++y) {
    bool touched = false;
    // Red has no green, so a value below 128 means that the line covers more than half of the
    // pixel.
    for (int x = 20; x < 120; ++x) touched |= image.at(x, y).g < 128;
    rows_touched += touched;
  }
  EXPECT_GE(rows_touched, 3) << "a wave spans several rows";
  EXPECT_LE(rows_touched, 6);
  EXPECT_EQ(image.at(121, 80), to_rgba8(kWhite));
}

TEST_F(RendererTest, ScaleFactorMapsLogicalToDevicePixels) {
  auto image = render({quad({{10, 10}, {20, 20}}, kRed)}, 2);
  EXPECT_EQ(image.width, 480);
  EXPECT_EQ(image.at(20, 20), to_rgba8(kRed));
  // Logical 10 to 30 becomes device 20 to 60, so 59 is the last red pixel and 60 the first white
  // one.
  EXPECT_EQ(image.at(59, 59), to_rgba8(kRed));
  EXPECT_EQ(image.at(60, 60), to_rgba8(kWhite));
  EXPECT_EQ(image.at(19, 30), to_rgba8(kWhite));
}

TEST_F(RendererTest, GlyphAtlasStartsOverWhenFullAndKeepsGlyphsIntact) {
  auto target = OffscreenRenderTarget::create(120, 40);
  ASSERT_TRUE(target.has_value());
  // The 48 px atlas is too small for the alphabet at size 20 and has to start over on the way; the
  // one of default size is the reference.
  GlyphAtlas small(target->renderer(), 48), large(target->renderer());
  auto line = text.shape_line("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 20, std::array{TextRun{26, testing::geist(), kBlack, {}}});
  // The second pass asks again for glyphs that the small atlas may have dropped since the first.
  for (int pass = 0; pass < 2; ++pass) {
    for (const ShapedGlyph& g : line->glyphs) {
      GlyphKey key{g.font, g.glyph, 20, 0};
      // The entry is used up before the next find_or_add on this atlas, which may start it over
      // and give the space to another glyph.
      const GlyphAtlas::Entry* a = small.find_or_add(text, key, 1);
      const GlyphAtlas::Entry* b = large.find_or_add(text, key, 1);
      ASSERT_TRUE(a && b);
      EXPECT_LE(a->source.x + a->source.w, 48);
      EXPECT_LE(a->source.y + a->source.h, 48);
      target->clear({0, 0, 0, 255});
      // The copies are placed 60 px apart, so column x of the left half must equal column x + 60
      // of the right.
      SDL_Rect left{10, 5, a->source.w, a->source.h}, right{70, 5, b->source.w, b->source.h};
      SDL_RenderCopy(target->renderer(), small.texture(), &a->source, &left);
      SDL_RenderCopy(target->renderer(), large.texture(), &b->source, &right);
      RgbaImage image = target->read_pixels();
      for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) ASSERT_EQ(image.at(x, y), image.at(x + 60, y)) << "glyph " << g.index;
      }
    }
  }
}

TEST_F(RendererTest, ScreenshotWritesAPng) {
  auto image = render({Shadow{{{24, 28}, {192, 104}}, kAll, {10, 10, 10, 10}, hsla_from_rgba(0x00000080), 16},
                       quad({{20, 20}, {200, 110}}, hsla_from_rgb(0xf8f8f2), 10, 0.5f, hsla_from_rgb(0x999999)),
                       quad({{30, 30}, {80, 24}}, LinearGradient{hsla_from_rgb(0x60a5fa), kBlue}, 6),
                       text_run("fn main() \xe2\x86\x92 \xce\xbb \xe4\xbd\xa0\xe5\xa5\xbd", {30, 80}, 14),
                       Underline{{30, 86}, 60, 1, kRed, true, kAll}});
  auto path = std::filesystem::path(::testing::TempDir()) / "vyr_renderer_scene.png";
  ASSERT_TRUE(write_png(path, image).has_value());
  std::ifstream in(path, std::ios::binary);
  char signature[8] = {};
  in.read(signature, 8);
  // A PNG file starts with a non-text byte followed by these three letters, hence the offset of 1.
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  EXPECT_GT(std::filesystem::file_size(path), 500u);
  // A folder that does not exist must come back as an error value, not as an exception.
  EXPECT_FALSE(write_png("/nonexistent-dir/x.png", image).has_value());
}

}  // namespace
}  // namespace vyr::ui
