/*
 * Checks the palette against literal hex values in both theme modes. Roles return HSL, so
 * to_rgba_hex converts each result back to packed bytes before comparing, which exercises the
 * library's conversion as well as the constants. Two tables drive the main tests, one for roles
 * that follow the process-wide mode and one for variants that take it as an argument.
 */
#include "theme/palette.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "theme/color.hpp"
#include "theme/theme_mode.hpp"

using namespace vyr::theme;
using vyr::Hsla;
using vyr::hsla_from_rgb;
using vyr::hsla_from_rgba;

namespace {

// The standard HSL-to-RGB rule, written independently of the library's RGB-to-HSL.
float hue_channel(float p, float q, float t) {
  // Callers pass a hue shifted by at most a third, so one wrap in either direction brings t back
  // into 0..1.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0f / 6) return p + (q - p) * 6 * t;
  if (t < 0.5f) return q;
  if (t < 2.0f / 3) return p + (q - p) * (2.0f / 3 - t) * 6;
  return p;
}

// Rounds to nearest because the trip through HSL leaves small float errors; truncating could turn
// 23.9999 into 23 and fail a correct colour.
uint32_t to_byte(float v) { return static_cast<uint32_t>(std::lround(v * 255.0f)); }

uint32_t to_rgba_hex(const Hsla& c) {
  float r = c.l, g = c.l, b = c.l;
  // With zero saturation the colour is a grey, and all three channels stay at the lightness.
  if (c.s != 0) {
    // q is the largest channel and p the smallest. For 0x181614, l is 44/510 and s is 4/44, giving
    // q = 24/255 and p = 20/255; the hue of 1/12 puts green halfway between, at 22/255 or 0x16.
    float q = c.l < 0.5f ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
    float p = 2 * c.l - q;
    r = hue_channel(p, q, c.h + 1.0f / 3);
    g = hue_channel(p, q, c.h);
    b = hue_channel(p, q, c.h - 1.0f / 3);
  }
  return to_byte(r) << 24 | to_byte(g) << 16 | to_byte(b) << 8 | to_byte(c.a);
}

// Comparing strings makes a failed check print hex digits that can be held against the tables. The
// ten characters and terminator fit the buffer.
std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// Restores light mode so tests do not leak the process-wide flag into each other.
class PaletteTest : public ::testing::Test {
 protected:
  void TearDown() override { set_theme_mode(ThemeMode::Light); }
};

// Stores the function, not a colour, so the lookup runs under whatever mode the test has just set.
struct Role {
  const char* name;
  Hsla (*lookup)();
  uint32_t light;  // 0xRRGGBBAA; opaque roles carry FF
  uint32_t dark;
};

// The values are written out again, not taken from the palette, so changing a colour means
// changing its row here. A new role is tested only once it has a row.
const Role kRoles[] = {
    {"color_background", color_background, 0xFAF8F3FF, 0x1A1714FF},
    {"color_surface", color_surface, 0xF4EFE1FF, 0x211D18FF},
    {"color_chrome", color_chrome, 0xE6DCBBFF, 0x1F1B16FF},
    {"color_chrome_alt", color_chrome_alt, 0xEDE5CBFF, 0x24201AFF},
    {"color_text", color_text, 0x181614FF, 0xF2EDE3FF},
    {"color_text_secondary", color_text_secondary, 0x3D3933FF, 0xCDC6B8FF},
    {"color_muted", color_muted, 0x655E4DFF, 0xA69C86FF},
    {"color_faint", color_faint, 0x827961FF, 0x918570FF},
    {"color_subtle", color_subtle, 0x8A826EFF, 0x817966FF},
    {"color_border", color_border, 0xD3C9A8FF, 0x423B2FFF},
    {"color_border_subtle", color_border_subtle, 0xE2DAC1FF, 0x322D24FF},
    {"color_accent", color_accent, 0x8D4200FF, 0xE8851FFF},
    {"color_accent_bg", color_accent_bg, 0xB85C001A, 0xE8851F20},
    {"color_blue", color_blue, 0x1C5A8AFF, 0x6AA9D8FF},
    {"color_green", color_green, 0x2A6B3DFF, 0x6CC08AFF},
    {"color_yellow", color_yellow, 0x8A6A00FF, 0xD2A94AFF},
    {"color_purple", color_purple, 0x6B3A8AFF, 0xB48AD0FF},
    {"color_red", color_red, 0xB53A3AFF, 0xE06B6BFF},
    {"color_added_bg", color_added_bg, 0x2A6B3D1F, 0x6CC08A2B},
    {"color_removed_bg", color_removed_bg, 0xB53A3A1F, 0xE06B6B2B},
    {"color_selection", color_selection, 0xC4B58CFF, 0x564C33FF},
    {"color_highlight", color_highlight, 0xEDE6D0FF, 0x2A251FFF},
    {"color_hover", color_hover, 0xF5EBCAFF, 0x33301CFF},
    {"color_selected", color_selected, 0xF0E6C8FF, 0x3A3320FF},
};

struct ModeRole {
  const char* name;
  Hsla (*lookup)(bool);
  uint32_t light;
  uint32_t dark;
};

const ModeRole kModeRoles[] = {
    {"color_faint_for", color_faint_for, 0x827961FF, 0x918570FF},
    {"color_accent_for", color_accent_for, 0x8D4200FF, 0xE8851FFF},
    {"color_red_for", color_red_for, 0xB53A3AFF, 0xE06B6BFF},
    {"color_muted_for", color_muted_for, 0x655E4DFF, 0xA69C86FF},
    {"color_yellow_for", color_yellow_for, 0x8A6A00FF, 0xD2A94AFF},
    {"color_text_for", color_text_for, 0x181614FF, 0xF2EDE3FF},
    {"color_green_for", color_green_for, 0x2A6B3DFF, 0x6CC08AFF},
};

}  // namespace

TEST_F(PaletteTest, EveryRoleMatchesItsHexInBothModesAndFlipsWithTheMode) {
  for (const auto& role : kRoles) {
    set_theme_mode(ThemeMode::Light);
    EXPECT_EQ(hex(to_rgba_hex(role.lookup())), hex(role.light)) << role.name << " light";
    set_theme_mode(ThemeMode::Dark);
    EXPECT_EQ(hex(to_rgba_hex(role.lookup())), hex(role.dark)) << role.name << " dark";
    // Going back to light catches a role that would hold on to its first or latest answer.
    set_theme_mode(ThemeMode::Light);
    EXPECT_EQ(hex(to_rgba_hex(role.lookup())), hex(role.light)) << role.name << " toggled back";
  }
}

TEST_F(PaletteTest, ModeVariantsIgnoreTheFlagAndAgreeWithTheirRole) {
  // With the flag on dark, `lookup(false)` can return the light value only if the variant ignores
  // the flag.
  set_theme_mode(ThemeMode::Dark);
  for (const auto& role : kModeRoles) {
    EXPECT_EQ(hex(to_rgba_hex(role.lookup(false))), hex(role.light)) << role.name;
    EXPECT_EQ(hex(to_rgba_hex(role.lookup(true))), hex(role.dark)) << role.name;
  }
  // Dark is still set here, so the plain roles must equal their variants called with true.
  EXPECT_EQ(color_text_for(true), color_text());
  EXPECT_EQ(color_green_for(true), color_green());
}

TEST_F(PaletteTest, ChannelsFollowTheConversionRule) {
  // Light text is r=0x18, g=0x16, b=0x14: M is r, so the hue is ((g-b)/d mod 6)/6.
  set_theme_mode(ThemeMode::Light);
  Hsla text = color_text();
  const float r = 0x18 / 255.0f, b = 0x14 / 255.0f;
  // Red is the largest channel and blue the smallest, so they alone fix lightness and saturation.
  // For the hue, g - b is 2 and the spread is 4, hence 0.5 / 6.
  EXPECT_FLOAT_EQ(text.l, (r + b) / 2);
  EXPECT_FLOAT_EQ(text.s, (r - b) / (r + b));
  EXPECT_FLOAT_EQ(text.h, 0.5f / 6);
  EXPECT_EQ(text.a, 1.0f);

  set_theme_mode(ThemeMode::Dark);
  // Checks that alpha comes from the lowest byte of the dark constant.
  EXPECT_FLOAT_EQ(color_accent_bg().a, 0x20 / 255.0f);
}

TEST_F(PaletteTest, ThemeConstantsPickTheirMode) {
  // Uses constants that differ in every byte, so picking the wrong argument cannot pass unnoticed.
  EXPECT_EQ(rgb_for_theme(false, 0x123456, 0x654321), hsla_from_rgb(0x123456));
  EXPECT_EQ(rgba_for_theme(true, 0x12345678, 0x87654321), hsla_from_rgba(0x87654321));
}
