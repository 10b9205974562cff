#pragma once

#include "theme/color.hpp"

namespace vyr::theme {

// Palette roles: each returns its light or dark colour by the current ThemeMode.
Hsla color_background();
Hsla color_surface();
Hsla color_chrome();
Hsla color_chrome_alt();
Hsla color_text();
Hsla color_text_secondary();
Hsla color_muted();
Hsla color_faint();
Hsla color_subtle();
Hsla color_border();
Hsla color_border_subtle();
Hsla color_accent();
Hsla color_accent_bg();
Hsla color_blue();
Hsla color_green();
Hsla color_yellow();
Hsla color_purple();
Hsla color_red();
Hsla color_added_bg();
Hsla color_removed_bg();
Hsla color_selection();
Hsla color_highlight();
Hsla color_hover();
Hsla color_selected();

// The same roles for drawing code that already holds the mode (true for dark).
Hsla color_text_for(bool dark);
Hsla color_muted_for(bool dark);
Hsla color_faint_for(bool dark);
Hsla color_accent_for(bool dark);
Hsla color_green_for(bool dark);
Hsla color_yellow_for(bool dark);
Hsla color_red_for(bool dark);

}  // namespace vyr::theme
