/*
 * Maps each colour role to a pair of constants, light first and dark second, and picks one through
 * rgb_for_theme or rgba_for_theme. Nothing is cached: the plain roles ask theme_is_dark on each
 * call, so a mode change shows at the next lookup. Where a role has a `_for` variant, that variant
 * holds the constants and the plain role delegates to it, so the two cannot drift apart.
 */
#include "theme/palette.hpp"

#include "theme/theme_mode.hpp"

namespace vyr::theme {

Hsla color_background() { return rgb_for_theme(theme_is_dark(), 0xFAF8F3, 0x1A1714); }
Hsla color_surface() { return rgb_for_theme(theme_is_dark(), 0xF4EFE1, 0x211D18); }
Hsla color_chrome() { return rgb_for_theme(theme_is_dark(), 0xE6DCBB, 0x1F1B16); }
Hsla color_chrome_alt() { return rgb_for_theme(theme_is_dark(), 0xEDE5CB, 0x24201A); }
Hsla color_text_for(bool dark) { return rgb_for_theme(dark, 0x181614, 0xF2EDE3); }
Hsla color_text() { return color_text_for(theme_is_dark()); }
Hsla color_text_secondary() { return rgb_for_theme(theme_is_dark(), 0x3D3933, 0xCDC6B8); }
Hsla color_muted_for(bool dark) { return rgb_for_theme(dark, 0x655E4D, 0xA69C86); }
Hsla color_muted() { return color_muted_for(theme_is_dark()); }
Hsla color_faint_for(bool dark) { return rgb_for_theme(dark, 0x827961, 0x918570); }
Hsla color_faint() { return color_faint_for(theme_is_dark()); }
Hsla color_subtle() { return rgb_for_theme(theme_is_dark(), 0x8A826E, 0x817966); }
Hsla color_border() { return rgb_for_theme(theme_is_dark(), 0xD3C9A8, 0x423B2F); }
Hsla color_border_subtle() { return rgb_for_theme(theme_is_dark(), 0xE2DAC1, 0x322D24); }
Hsla color_accent_for(bool dark) { return rgb_for_theme(dark, 0x8D4200, 0xE8851F); }
Hsla color_accent() { return color_accent_for(theme_is_dark()); }
// Eight digits, the last two being alpha: 0x1A is 26/255, about 10%, and 0x20 is 32/255, about
// 13%.
Hsla color_accent_bg() { return rgba_for_theme(theme_is_dark(), 0xB85C001A, 0xE8851F20); }
Hsla color_blue() { return rgb_for_theme(theme_is_dark(), 0x1C5A8A, 0x6AA9D8); }
Hsla color_green_for(bool dark) { return rgb_for_theme(dark, 0x2A6B3D, 0x6CC08A); }
Hsla color_green() { return color_green_for(theme_is_dark()); }
Hsla color_yellow_for(bool dark) { return rgb_for_theme(dark, 0x8A6A00, 0xD2A94A); }
Hsla color_yellow() { return color_yellow_for(theme_is_dark()); }
Hsla color_purple() { return rgb_for_theme(theme_is_dark(), 0x6B3A8A, 0xB48AD0); }
Hsla color_red_for(bool dark) { return rgb_for_theme(dark, 0xB53A3A, 0xE06B6B); }
Hsla color_red() { return color_red_for(theme_is_dark()); }
// The same RGB as color_green in both modes, at about 12% alpha in light (0x1F) and 17% in dark
// (0x2B). The digits are repeated here, so a new green must be entered in both places;
// color_removed_bg and color_red are paired alike.
Hsla color_added_bg() { return rgba_for_theme(theme_is_dark(), 0x2A6B3D1F, 0x6CC08A2B); }
Hsla color_removed_bg() { return rgba_for_theme(theme_is_dark(), 0xB53A3A1F, 0xE06B6B2B); }
Hsla color_selection() { return rgb_for_theme(theme_is_dark(), 0xC4B58C, 0x564C33); }
Hsla color_highlight() { return rgb_for_theme(theme_is_dark(), 0xEDE6D0, 0x2A251F); }
Hsla color_hover() { return rgb_for_theme(theme_is_dark(), 0xF5EBCA, 0x33301C); }
Hsla color_selected() { return rgb_for_theme(theme_is_dark(), 0xF0E6C8, 0x3A3320); }

}  // namespace vyr::theme
