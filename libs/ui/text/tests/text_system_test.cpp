/*
 * Runs the text system end to end on the bundled faces and checks shaping, font fallback, caching
 * and rasterising through its public calls. The fixture gives each test a fresh TextSystem,
 * shape() wraps a string in a single run, and ink() reduces a glyph mask to a few sums that tests
 * compare with each other instead of with stored images. Some tests also depend on installed
 * fonts, for chars and families the bundled faces do not provide.
 */
#include "ui/text/text_system.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "base/utf8.hpp"
#include "ui/text/tests/font_files.hpp"

namespace vyr::ui {
namespace {

using testing::add_bundled_fonts;
using testing::geist;

class TextSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { add_bundled_fonts(text); }

  // One run covers all bytes of the string, so run boundaries play no part in tests that use this.
  std::shared_ptr<const ShapedLine> shape(std::string_view s, FontDesc desc = geist(), float size = 14) {
    TextRun run{s.size(), std::move(desc), {}, {}};
    return text.shape_line(s, size, std::span(&run, 1));
  }

  // Total coverage and coverage-weighted x of the top and bottom thirds of a glyph's mask.
  struct Ink {
    long total = 0;
    double top_x = 0;
    double bottom_x = 0;
  };
  // Reads one byte per pixel, so it fits alpha masks, not colour glyphs. The glyph needs ink in
  // its top and bottom thirds, because the means are divided by the coverage found there.
  Ink ink(const GlyphKey& key, float scale = 1) {
    auto bitmap = text.rasterize(key, scale);
    EXPECT_TRUE(bitmap.has_value());
    Ink out;
    if (!bitmap) return out;
    double top_sum = 0, bottom_sum = 0;
    for (int y = 0; y < bitmap->height; ++y) {
      for (int x = 0; x < bitmap->width; ++x) {
        int a = bitmap->pixels[static_cast<size_t>(y * bitmap->width + x)];
        out.total += a;
        if (y < bitmap->height / 3) {
          // Adding the bitmap's left offset measures x from the pen, so masks with different left
          // edges can be compared.
          out.top_x += a * (x + bitmap->left);
          top_sum += a;
        } else if (y >= bitmap->height * 2 / 3) {
          out.bottom_x += a * (x + bitmap->left);
          bottom_sum += a;
        }
      }
    }
    out.top_x /= top_sum;
    out.bottom_x /= bottom_sum;
    return out;
  }

  uint32_t glyph_of(char c) {
    auto line = shape(std::string(1, c));
    EXPECT_EQ(line->glyphs.size(), 1u);
    // at() throws on an empty line, where the expectation above would let the test run on.
    return line->glyphs.at(0).glyph;
  }

  TextSystem text;
};

constexpr std::string_view kMixed = "fn main() \xe2\x86\x92 \xce\xbb \xe4\xbd\xa0\xe5\xa5\xbd";  // fn main() → λ 你好

TEST_F(TextSystemTest, MixedScriptLineShapesWithFallbackForCjk) {
  auto line = shape(kMixed);
  ASSERT_FALSE(line->glyphs.empty());
  FontId primary = text.font_id(geist());
  EXPECT_EQ(text.family_name(primary), "Geist Mono");
  float last_x = -1;
  for (const ShapedGlyph& g : line->glyphs) {
    // Glyph 0 is the font's missing-glyph box.
    EXPECT_NE(g.glyph, 0u) << "missing glyph at byte " << g.index;
    // Pieces shaped with different fonts must be joined at a running pen position; a piece
    // restarting at 0 would fail here.
    EXPECT_GT(g.x, last_x);
    last_x = g.x;
    // The first CJK char starts at byte 17: ten ASCII bytes, a 3-byte arrow, a space, a 2-byte
    // lambda and a space. The arrow and the lambda meet neither font check, so they may come from
    // any face that has them.
    bool cjk = g.index >= kMixed.find("\xe4\xbd\xa0");
    bool ascii = static_cast<unsigned char>(kMixed[g.index]) < 0x80;
    if (cjk) {
      EXPECT_NE(text.family_name(g.font), "Geist Mono") << "byte " << g.index;
    }
    if (ascii) {
      EXPECT_EQ(g.font, primary) << "byte " << g.index;
    }
  }
  EXPECT_GT(line->ascent, 0);
  EXPECT_GT(line->descent, 0);
}

TEST_F(TextSystemTest, ListedFallbacksComeBeforeTheSystemFallback) {
  constexpr std::string_view kSnowman = "\xe2\x98\x83";  // not in Geist Mono
  FontDesc listed = geist();
  // The first name is not installed and must be skipped without ending the search. The second has
  // to be installed for this test to pass.
  listed.fallbacks = {"No Such Family", "DejaVu Sans"};
  auto with_list = shape(kSnowman, listed);
  ASSERT_EQ(with_list->glyphs.size(), 1u);
  EXPECT_NE(with_list->glyphs[0].glyph, 0u);
  EXPECT_EQ(text.family_name(with_list->glyphs[0].font), "DejaVu Sans");
  auto system = shape(kSnowman);
  ASSERT_EQ(system->glyphs.size(), 1u);
  EXPECT_NE(system->glyphs[0].glyph, 0u);
  EXPECT_NE(text.family_name(system->glyphs[0].font), "Geist Mono");
}

// Installed fonts read ahead on another thread must resolve fallbacks exactly as when read on first use, for the
// regular style they bring along and for the others.
TEST_F(TextSystemTest, InstalledFontsLoadedAheadGiveTheSameFallbacks) {
  TextSystem ahead;
  ahead.load_system_fonts_in_background();
  add_bundled_fonts(ahead);
  FontDesc bold_italic = geist();
  bold_italic.weight = FontWeight::Bold;
  bold_italic.italic = true;
  for (const FontDesc& desc : {geist(), bold_italic}) {
    TextRun run{kMixed.size(), desc, {}, {}};
    auto expected = text.shape_line(kMixed, 14, std::span(&run, 1));
    auto got = ahead.shape_line(kMixed, 14, std::span(&run, 1));
    ASSERT_EQ(got->glyphs.size(), expected->glyphs.size());
    for (size_t i = 0; i < got->glyphs.size(); ++i) {
      EXPECT_EQ(got->glyphs[i].glyph, expected->glyphs[i].glyph) << "glyph " << i;
      // Font ids come from each system's own registry, so faces are compared by family name.
      EXPECT_EQ(ahead.family_name(got->glyphs[i].font), text.family_name(expected->glyphs[i].font)) << "glyph " << i;
    }
  }
}

TEST_F(TextSystemTest, CaretPositionsRoundTripOnEveryCharBoundary) {
  auto line = shape(kMixed);
  float previous = -1;
  // Steps by whole chars, since bytes inside a multibyte char have no caret of their own.
  for (size_t b = 0; b < kMixed.size(); b = next_char_start(kMixed, b)) {
    float x = line->x_for_index(b);
    EXPECT_GT(x, previous) << "byte " << b;
    previous = x;
    EXPECT_EQ(line->closest_index_for_x(x), b);
    // 0.4 px is well under half a cell, so the nearest boundary stays the same. The 0.5 px below
    // moves the point inside the char, away from rounding at its left edge.
    EXPECT_EQ(line->closest_index_for_x(x + 0.4f), b);
    EXPECT_EQ(line->index_for_x(x + 0.5f), b);
  }
  EXPECT_FLOAT_EQ(line->x_for_index(kMixed.size()), line->width);
  EXPECT_EQ(line->closest_index_for_x(line->width + 50), kMixed.size());
  EXPECT_EQ(line->index_for_x(line->width), std::nullopt);
}

TEST_F(TextSystemTest, MonospaceAdvancesMatchMetrics) {
  auto line = shape("let x = 42;", geist(), 13);
  FontMetrics m = text.metrics(text.font_id(geist()), 13);
  ASSERT_EQ(line->glyphs.size(), 11u);
  // Each glyph must sit at a whole number of cells, which also shows that the advance in the
  // metrics is the one used for shaping.
  for (size_t i = 0; i < line->glyphs.size(); ++i) EXPECT_NEAR(line->glyphs[i].x, m.advance * static_cast<float>(i), 1e-3);
  EXPECT_NEAR(line->width, m.advance * 11, 1e-3);
  EXPECT_GT(m.advance, 6);
  EXPECT_LT(m.advance, 10);
  // Accepts a height of 15.6 px give or take 3.9, which catches a wrong unit or sign without
  // fixing the font's exact metrics.
  EXPECT_NEAR(m.ascent + m.descent, 13 * 1.2, 13 * 0.3);
}

// Tabs reach the next stop, four cells apart; a line's trailing break char is one blank cell.
// Both are the font's space glyph, never the missing-glyph box.
TEST_F(TextSystemTest, TabsAndLineBreaksAreBlankSpace) {
  float cell = text.metrics(text.font_id(geist()), 14).advance;
  uint32_t space = glyph_of(' ');
  struct Case {
    std::string text;
    std::vector<float> stops_in_cells;  // caret x of every char boundary
  };
  // In the second case the tab starts at cell 2 and ends at the stop at 4, so the next char ends
  // at 5. U+2028 takes three bytes but adds one boundary.
  const Case cases[] = {
      {"\tx", {0, 4, 5}},
      {"ab\tc", {0, 1, 2, 4, 5}},
      {"abcd\te", {0, 1, 2, 3, 4, 8, 9}},  // a tab at a stop takes a full step
      {"a\t\tb", {0, 1, 4, 8, 9}},
      {"ab\r", {0, 1, 2, 3}},
      {"a\xe2\x80\xa8", {0, 1, 2}},  // U+2028
      {"a\x0b", {0, 1, 2}},
  };
  for (const Case& c : cases) {
    auto line = shape(c.text);
    std::vector<float> cells;
    // Rounding to hundredths of a cell removes float noise, so the lists can be compared for
    // equality.
    for (auto [byte, x] : line->caret_stops()) cells.push_back(std::round(x / cell * 100) / 100);
    EXPECT_EQ(cells, c.stops_in_cells) << c.text;
    for (const ShapedGlyph& g : line->glyphs) {
      char byte = c.text[g.index];
      // A glyph's index is its cluster's first byte, and for U+2028 that is 0xe2.
      if (byte == '\t' || byte == '\r' || byte == '\x0b' || byte == '\xe2') {
        EXPECT_EQ(g.glyph, space) << c.text;
      }
    }
  }
  // Cells of 7 put stops at 28 and 56. A pen at 27.99999 counts as being on 28; otherwise its tab
  // would be almost invisible.
  EXPECT_FLOAT_EQ(next_tab_stop(0, 7), 28);
  EXPECT_FLOAT_EQ(next_tab_stop(27.99999f, 7), 56) << "a pen at a stop within rounding";
  EXPECT_FLOAT_EQ(next_tab_stop(30, 7), 56);
}

TEST_F(TextSystemTest, WeightsResolveToFacesOrSyntheticBold) {
  FontId regular = text.font_id(geist(FontWeight::Normal));
  FontId medium = text.font_id(geist(FontWeight::Medium));
  // No bold file is registered, so the bold look has to be made from a face that is.
  FontId bold = text.font_id(geist(FontWeight::Bold));
  EXPECT_NE(regular, medium);
  EXPECT_NE(medium, bold);
  EXPECT_EQ(text.family_name(bold), "Geist Mono");
  // The id comes from the regular face and is reused for the others, which works only while the
  // files number this glyph alike.
  uint32_t h = glyph_of('H');
  Ink r = ink({regular, h, 20, 0});
  Ink m = ink({medium, h, 20, 0});
  Ink b = ink({bold, h, 20, 0});
  EXPECT_GT(m.total, r.total);
  // Asks for more than a tenth of extra coverage: a medium total of 1000 needs a bold total above
  // 1100.
  EXPECT_GT(b.total, m.total * 11 / 10) << "synthetic bold should add visible weight";
}

TEST_F(TextSystemTest, SyntheticItalicSlantsTheGlyph) {
  FontId upright = text.font_id(geist());
  FontId italic = text.font_id(geist(FontWeight::Normal, true));
  EXPECT_NE(upright, italic);
  // A plain vertical bar has its top and bottom centred on the same x when upright, so a
  // difference between them can only come from the slant.
  uint32_t bar = glyph_of('|');
  Ink u = ink({upright, bar, 24, 0});
  Ink i = ink({italic, bar, 24, 0});
  EXPECT_NEAR(u.top_x - u.bottom_x, 0, 0.5);
  EXPECT_GT(i.top_x - i.bottom_x, 2.5) << "the top of the bar leans right";
}

TEST_F(TextSystemTest, RasterizeHonoursScaleAndSubpixelOffset) {
  FontId font = text.font_id(geist());
  uint32_t h = glyph_of('H');
  auto one = text.rasterize({font, h, 14, 0}, 1);
  auto two = text.rasterize({font, h, 14, 0}, 2);
  ASSERT_TRUE(one && two);
  // Bitmap edges fall on whole pixels, so doubling the scale may miss double the height by a pixel
  // or two.
  EXPECT_NEAR(two->height, one->height * 2, 2);
  EXPECT_EQ(one->pixels.size(), static_cast<size_t>(one->width * one->height));
  Ink shifted = ink({font, h, 14, 2});
  Ink base = ink({font, h, 14, 0});
  // The last key field counts quarter pixels, so 2 moves the ink right by 2 / 4 = 0.5 px.
  EXPECT_NEAR(shifted.bottom_x - base.bottom_x, 0.5, 0.2);
  // A blank glyph is a success with an empty bitmap; nullopt would mean that rasterising failed.
  auto space = text.rasterize({font, glyph_of(' '), 14, 0}, 1);
  ASSERT_TRUE(space);
  EXPECT_EQ(space->width * space->height, 0);
}

TEST_F(TextSystemTest, RunsKeepTheirFontsAndByteIndexes) {
  std::string s = "ab cd";
  // The first run takes "ab " and the second "cd"; indexes must keep counting from the start of
  // the line, not of the run.
  TextRun runs[] = {{3, geist(FontWeight::Normal), {}, {}}, {2, geist(FontWeight::Medium), {}, {}}};
  auto line = text.shape_line(s, 14, runs);
  ASSERT_EQ(line->glyphs.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(line->glyphs[i].index, i);
    EXPECT_EQ(line->glyphs[i].font, text.font_id(geist(i < 3 ? FontWeight::Normal : FontWeight::Medium)));
  }
}

TEST_F(TextSystemTest, UnknownFamilyFallsBackToAnInstalledFont) {
  auto line = shape("abc", FontDesc{"No Such Family", FontWeight::Normal, false, {}});
  ASSERT_EQ(line->glyphs.size(), 3u);
  for (const auto& g : line->glyphs) EXPECT_NE(g.glyph, 0u);
  EXPECT_GT(line->width, 0);
}

TEST_F(TextSystemTest, ShapedLinesAreCachedUntilAFrameGoesByUnused) {
  TextRun red{4, geist(), hsla_from_rgb(0xff0000), {}};
  TextRun blue{4, geist(), hsla_from_rgb(0x0000ff), {}};
  auto first = text.shape_line("main", 14, std::span(&red, 1));
  // Equal pointers mean the cached object was returned. Holding `first` keeps its address taken,
  // so a newly shaped line cannot be mistaken for it.
  EXPECT_EQ(text.shape_line("main", 14, std::span(&blue, 1)), first) << "colour is not part of shaping";
  EXPECT_NE(text.shape_line("main", 15, std::span(&red, 1)), first);
  text.finish_frame();
  // This hit also moves the line back into the current frame, which is why it takes two more
  // finish_frame calls to drop it.
  EXPECT_EQ(text.shape_line("main", 14, std::span(&red, 1)), first) << "used last frame";
  text.finish_frame();
  text.finish_frame();
  EXPECT_NE(text.shape_line("main", 14, std::span(&red, 1)), first) << "unused for a frame";
}

TEST(TextSystemFonts, RejectsDataThatIsNotAFont) {
  TextSystem text;
  auto added = text.add_font({1, 2, 3, 4});
  ASSERT_FALSE(added);
  EXPECT_FALSE(added.error().empty());
}

}  // namespace
}  // namespace vyr::ui
