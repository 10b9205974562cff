/*
 * Tests damage tracking at two levels. The first tests feed a DamageTracker primitives with
 * hand-written areas and compare the rectangles it reports. The later ones let a Renderer draw two
 * scenes in turn into one kept target, then compare the pixels with those of a second Renderer
 * that draws the new scene whole on a cleared target. In both, a tracker's first frame damages
 * everything, so a test has to run a "before" frame through the same tracker before the damage of
 * the "after" frame means anything.
 */
#include "ui/render/damage.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "ui/render/offscreen_target.hpp"
#include "ui/render/renderer.hpp"
#include "ui/text/tests/font_files.hpp"

namespace vyr::ui {
namespace {

// The expected rectangles below are built from tiles of 64 x 32 px: 320 is five whole columns,
// while 200 is six rows and a last one of 8 px.
constexpr int kWidth = 320, kHeight = 200;
constexpr Bounds kAll{{0, 0}, {kWidth, kHeight}};
const Hsla kWhite = hsla_from_rgb(0xffffff);
const Hsla kBlack = hsla_from_rgb(0x000000);
const Hsla kRed = hsla_from_rgb(0xff0000);
const Hsla kBlue = hsla_from_rgb(0x0000ff);

// The clip is the whole frame and the border black, so a test that needs another clip sets it on
// the returned quad.
Quad quad(Bounds bounds, Hsla fill, float radius = 0, float border = 0) {
  return Quad{bounds, kAll, fill, {border, border, border, border}, kBlack, {radius, radius, radius, radius}};
}

// Runs `scenes` through one tracker with primitives covering the given areas.
std::vector<SDL_Rect> damage_after(const std::vector<std::vector<std::pair<Primitive, SDL_Rect>>>& frames) {
  DamageTracker tracker;
  std::vector<SDL_Rect> damage;
  for (const auto& frame : frames) {
    tracker.begin(kWidth, kHeight, 1);
    for (const auto& [primitive, area] : frame) tracker.add(primitive, area);
    // Overwritten for each frame, so the caller gets the damage of the last one; the frames before
    // it just set what that one is compared with.
    damage = tracker.finish();
  }
  return damage;
}

using Rects = std::vector<std::array<int, 4>>;
// SDL_Rect has no operator==, so the rectangles become arrays that EXPECT_EQ can compare and
// print.
Rects as_rects(const std::vector<SDL_Rect>& rects) {
  Rects out;
  for (const SDL_Rect& r : rects) out.push_back({r.x, r.y, r.w, r.h});
  return out;
}

// SDL_PointInRect counts the left and top edges as inside and the right and bottom edges as
// outside.
bool covers(const std::vector<SDL_Rect>& rects, int x, int y) {
  SDL_Point p{x, y};
  return std::ranges::any_of(rects, [&](const SDL_Rect& r) { return SDL_PointInRect(&p, &r); });
}

TEST(DamageTrackerTest, FirstFrameResizeAndInvalidateDamageEverythingAnUnchangedSceneNothing) {
  DamageTracker tracker;
  Quad background = quad(kAll, kWhite);
  // The quad itself stays the same, so between two calls only the frame's width and the area
  // covered can cause damage.
  auto frame = [&](int width) {
    tracker.begin(width, kHeight, 1);
    tracker.add(background, {0, 0, width, kHeight});
    return tracker.finish();
  };
  EXPECT_EQ(as_rects(frame(kWidth)), (Rects{{0, 0, kWidth, kHeight}}));
  EXPECT_TRUE(frame(kWidth).empty());
  EXPECT_EQ(as_rects(frame(kWidth - 10)), (Rects{{0, 0, kWidth - 10, kHeight}}));
  // Size and content match the frame before, so the one rectangle that follows comes from this
  // call alone. It lasts for one frame: the next is empty again.
  tracker.invalidate();
  EXPECT_EQ(frame(kWidth - 10).size(), 1u);
  EXPECT_TRUE(frame(kWidth - 10).empty());
}

TEST(DamageTrackerTest, ChangesDamageOnlyTheTilesTheyTouch) {
  Quad background = quad(kAll, kWhite);
  SDL_Rect everywhere{0, 0, kWidth, kHeight};
  GlyphRun line{kAll, kBlack, {{{1, 40, 14, 0}, {70, 50}}, {{1, 41, 14, 0}, {78, 50}}}};
  GlyphRun edited = line;
  // Only the second glyph's id differs; position, colour and area stay, so the tracker has to look
  // at the glyphs themselves.
  edited.glyphs[1].key.glyph = 42;
  // x runs from 70 to 86, inside column 1 (64 to 128), and y from 38 to 54, inside row 1 (32 to
  // 64), so a single tile is damaged.
  SDL_Rect line_area{70, 38, 16, 16};  // tiles (1, 1)
  auto damage = damage_after({{{background, everywhere}, {line, line_area}}, {{background, everywhere}, {edited, line_area}}});
  EXPECT_EQ(as_rects(damage), (Rects{{64, 32, 64, 32}}));

  // A moved card damages the place it left and the place it reached. The old one lies in tile (0,
  // 0). The new one, y 150 to 170, crosses the tile edge at 160, so two tiles of column 3 merge
  // into one rectangle 64 px high.
  Quad card = quad({{10, 10}, {20, 20}}, kRed, 4), moved = quad({{200, 150}, {20, 20}}, kRed, 4);
  damage = damage_after({{{background, everywhere}, {card, {10, 10, 20, 20}}},
                         {{background, everywhere}, {moved, {200, 150, 20, 20}}}});
  EXPECT_EQ(as_rects(damage), (Rects{{0, 0, 64, 32}, {192, 128, 64, 64}}));
  EXPECT_FALSE(covers(damage, 100, 100));
}

TEST(DamageTrackerTest, PaintOrderCountsAndRunsMergeDownRows) {
  Quad under = quad({{0, 0}, {100, 70}}, kRed), over = quad({{0, 0}, {100, 70}}, kBlue);
  SDL_Rect area{0, 0, 100, 70};
  // Both frames hold the same two quads and only their order is swapped. The area of 100 x 70 px
  // reaches into column 1 and row 2, which rounds the damage up to 128 x 96.
  auto damage = damage_after({{{under, area}, {over, area}}, {{over, area}, {under, area}}});
  EXPECT_EQ(as_rects(damage), (Rects{{0, 0, 128, 96}}));
  // A changed clip alone is a change too, and the last partial tile ends at the frame's edge.
  Quad clipped = over;
  clipped.clip = {{0, 0}, {kWidth, 190}};
  damage = damage_after({{{over, {0, 0, kWidth, kHeight}}}, {{clipped, {0, 0, kWidth, kHeight}}}});
  // Seven rows of 32 px would reach 224, so the last one is cut at 200.
  EXPECT_EQ(as_rects(damage), (Rects{{0, 0, kWidth, kHeight}}));
}

// Drawing only the changes over the last frame's pixels must give exactly the pixels of drawing the new
// scene whole.
class DamagedDrawTest : public ::testing::Test {
 protected:
  // The fonts must be there before text_run shapes anything with them.
  void SetUp() override { testing::add_bundled_fonts(text); }

  // Shaped positions count from the start of the line, so `origin` is added to each; its y is the
  // baseline. The colour drawn is the GlyphRun's, not the black of the TextRun used for shaping.
  GlyphRun text_run(std::string_view s, Point origin, Bounds clip = kAll, float size = 13) {
    TextRun run{s.size(), testing::geist(), kBlack, {}};
    auto line = text.shape_line(s, size, std::span(&run, 1));
    GlyphRun glyphs{clip, hsla_from_rgb(0x24292f), {}};
    for (const auto& g : line->glyphs) {
      glyphs.glyphs.push_back({{g.font, g.glyph, size, 0}, {origin.x + g.x, origin.y + g.y_offset}});
    }
    return glyphs;
  }

  // An editor-like frame: panels, a gutter, lines of code, a selection, a caret, a squiggle and a popup.
  // The window's own shadow, under its background, is drawn in `shadow`.
  Scene editor(const std::vector<std::string>& lines, float caret_x, bool popup, float scale,
               std::string_view label = "completion_item()", Hsla shadow = kBlack, bool sheet = false) {
    Scene scene{{kWidth, kHeight}, scale, {}};
    auto& p = scene.primitives;
    p.push_back(Shadow{kAll, kAll, {8, 8, 8, 8}, shadow, 20});
    p.push_back(quad(kAll, hsla_from_rgb(0xf6f8fa), 8));  // the shadow shows only at its corners
    p.push_back(quad({{0, 0}, {40, kHeight}}, hsla_from_rgb(0xeaeef2), 0, 0.5f));
    Bounds code{{40, 0}, {kWidth - 40, kHeight}};
    // Translucent, so wherever it is drawn again the panels below it must be drawn again first.
    p.push_back(quad({{44, 38}, {90, 17}}, hsla_from_rgba(0x0969da33), 3));
    for (size_t i = 0; i < lines.size(); ++i) {
      float y = 20 + 18 * static_cast<float>(i);
      p.push_back(text_run(std::to_string(i + 1), {12, y}, {{0, 0}, {40, kHeight}}));
      // The fractional x leaves glyphs between device pixels at both scales used (46.3 and 69.45),
      // so the comparison also covers how positions are rounded.
      p.push_back(text_run(lines[i], {46.3f, y}, code));
    }
    p.push_back(Underline{{60, 70}, 50, 1, kRed, true, code});
    p.push_back(quad({{caret_x, 39}, {1.5f, 16}}, kBlue));
    if (popup) {
      p.push_back(Shadow{{{150, 96}, {140, 70}}, kAll, {6, 6, 6, 6}, hsla_from_rgba(0x00000055), 12});
      p.push_back(Quad{{{148, 90}, {140, 70}},
                       kAll,
                       LinearGradient{kWhite, hsla_from_rgb(0xeeeeee)},
                       {1, 1, 1, 1},
                       hsla_from_rgb(0xd0d7de),
                       {6, 6, 6, 6}});
      p.push_back(text_run(label, {158, 110}, {{148, 90}, {140, 70}}));
      // The same image is drawn once opaque and square and once faded with round corners, so the
      // frame holds one that hides what is below and one that lets it through.
      p.push_back(ImageQuad{{{158, 120}, {30, 30}}, kAll, {}, 1, icon});
      p.push_back(ImageQuad{{{200, 120}, {30, 30}}, kAll, {8, 8, 8, 8}, 0.8f, icon});
    }
    if (sheet) p.push_back(quad({{44, 20}, {200, 60}}, kWhite, 0, 1));  // opaque, over lines 2 to 4
    return scene;
  }

  TextSystem text;
  // Made once per fixture, so the scenes before and after a change share one Image and it does not
  // count as changed itself.
  std::shared_ptr<const Image> icon = [] {
    RgbaImage pixels(7, 5);
    // The largest red value is 34 * 7 = 238, so the cast loses nothing.
    for (int i = 0; i < 35; ++i) pixels.pixels[static_cast<size_t>(i)] = {static_cast<uint8_t>(i * 7), 90, 200, 255};
    return std::make_shared<const Image>(std::move(pixels));
  }();
};

TEST_F(DamagedDrawTest, ChangesDrawnOverTheLastFrameMatchTheWholeFrame) {
  std::vector<std::string> lines{"fn main() {", "    let count = 42;", "    println!(\"{}\", count);", "}",
                                 "", "// tail of the file", "struct Point { x: f32 }", "impl Point {}", "", "fn end() {}"};
  auto edited = lines;
  // The added letter also moves the glyphs after it on the line.
  edited[1] = "    let counts = 42;";
  struct Case {
    const char* name;
    Scene before, after;
  };
  // At 1.5 many logical edges fall between device pixels, such as the caret's top at 39 * 1.5 =
  // 58.5, so rounding has to agree between partial and whole drawing.
  for (float scale : {1.0f, 1.5f}) {
    std::vector<Case> cases{
        {"typed a letter", editor(lines, 120, false, scale), editor(edited, 126.5f, false, scale)},
        {"popup opened", editor(lines, 120, false, scale), editor(lines, 120, true, scale)},
        {"popup closed", editor(lines, 120, true, scale), editor(lines, 120, false, scale)},
        {"caret moved", editor(lines, 120, true, scale), editor(lines, 60, true, scale)},
        {"popup label changed", editor(lines, 120, true, scale), editor(lines, 120, true, scale, "completion_items()")},
        {"sheet opened", editor(lines, 120, true, scale), editor(lines, 120, true, scale, "x()", kBlack, true)},
        {"typed under the sheet", editor(lines, 120, true, scale, "x()", kBlack, true),
         editor(edited, 120, true, scale, "x()", kBlack, true)},
        {"sheet closed", editor(edited, 120, true, scale, "x()", kBlack, true), editor(edited, 120, true, scale)},
        {"window shadow changed", editor(lines, 120, true, scale), editor(lines, 120, true, scale, "completion_item()", kRed)},
        {"unchanged", editor(lines, 120, true, scale), editor(lines, 120, true, scale)},
    };
    int width = static_cast<int>(kWidth * scale), height = static_cast<int>(kHeight * scale);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale));
      auto kept = OffscreenRenderTarget::create(width, height);
      auto whole = OffscreenRenderTarget::create(width, height);
      ASSERT_TRUE(kept && whole);
      // Each renderer has its own target and caches, so nothing `full` draws can help or hide what
      // `incremental` did.
      Renderer incremental(kept->renderer(), text), full(whole->renderer(), text);
      DamageTracker tracker;
      kept->clear({0, 0, 0, 255});  // the first frame must cover everything
      EXPECT_EQ(incremental.draw_changes(c.before, tracker, to_rgba8(kWhite)).size(), 1u);
      // Builds on the pixels and the tracker state the first call left, so both calls need the
      // same target and tracker, in this order.
      auto damage = incremental.draw_changes(c.after, tracker, to_rgba8(kWhite));
      int damaged = 0;
      // Overlapping rectangles would be counted twice, which can only make the limit below harder
      // to meet.
      for (const SDL_Rect& r : damage) damaged += r.w * r.h;
      EXPECT_LT(damaged, width * height / 2) << "only part of the frame changed";
      std::string name = c.name;
      // The line edited under the sheet has its baseline at y 38, and the opaque sheet covers 20
      // to 80. The scene differs but no visible pixel does, so no damage may be reported.
      EXPECT_EQ(damage.empty(), name == "unchanged" || name.ends_with("under the sheet"));
      // Must be the background passed to draw_changes, since it shows through wherever the scene
      // does not fully cover the target.
      whole->clear(to_rgba8(kWhite));
      full.draw(c.after);
      RgbaImage got = kept->read_pixels(), want = whole->read_pixels();
      int differing = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          differing += got.at(x, y) != want.at(x, y);
        }
      }
      // No tolerance: even a seam one pixel wide along the edge of a damaged rectangle fails the
      // case.
      EXPECT_EQ(differing, 0);
    }
  }
}

// An overlay over the editor: a translucent backdrop, a card's wide shadow, the card and a row in it. A row that
// changes inside the card draws again neither the backdrop nor the shadow, which the card hides there.
TEST_F(DamagedDrawTest, AChangeInsideACardDrawsNothingTheCardHides) {
  std::vector<std::string> lines{"fn main() {", "    let count = 42;", "}", "", "fn end() {}", "", "// tail"};
  constexpr size_t kBackdrop = 0, kShadow = 1;
  auto overlay = [&](std::string_view row) {
    Scene scene = editor(lines, 120, false, 1);
    // Taken before the overlay is added, so first + kBackdrop and first + kShadow are the scene
    // indexes that drawn_primitives reports. The two pushes below must keep the order of those
    // constants.
    const size_t first = scene.primitives.size();
    Bounds card{{60, 30}, {200, 140}};
    scene.primitives.push_back(quad(kAll, hsla_from_rgba(0x14100817)));
    scene.primitives.push_back(Shadow{{{60, 48}, {200, 140}}, kAll, {6, 6, 6, 6}, hsla_from_rgba(0x00000038), 50});
    scene.primitives.push_back(quad(card, kWhite, 6, 0.5f));
    // The baseline at y 100 is well inside the card's 30 to 170 and away from its round corners,
    // so nothing under the card can show where the row changes.
    scene.primitives.push_back(text_run(row, {70, 100}, card));
    return std::pair{std::move(scene), first};
  };
  auto [before, first] = overlay("sched/core.c");
  // Both scenes start with the same editor part, so `first` holds for this one too.
  auto [after, unused] = overlay("sched/core.h");
  auto kept = OffscreenRenderTarget::create(kWidth, kHeight);
  auto whole = OffscreenRenderTarget::create(kWidth, kHeight);
  ASSERT_TRUE(kept && whole);
  Renderer incremental(kept->renderer(), text), full(whole->renderer(), text);
  DamageTracker tracker;
  incremental.draw_changes(before, tracker, to_rgba8(kWhite));
  // Without damage the loop below would have nothing to look at and would pass for the wrong
  // reason.
  ASSERT_FALSE(incremental.draw_changes(after, tracker, to_rgba8(kWhite)).empty());
  for (size_t drawn : incremental.drawn_primitives()) {
    EXPECT_NE(drawn, first + kBackdrop);
    EXPECT_NE(drawn, first + kShadow);
  }
  // Leaving out hidden primitives must not change a pixel, so the result is held against a whole
  // drawing as well.
  whole->clear(to_rgba8(kWhite));
  full.draw(after);
  RgbaImage got = kept->read_pixels(), want = whole->read_pixels();
  int differing = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) differing += got.at(x, y) != want.at(x, y);
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace vyr::ui
