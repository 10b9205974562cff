#pragma once

#include <optional>

#include "ui/text/font_registry.hpp"
#include "ui/text/text_system.hpp"

namespace vyr::ui {

// Renders one glyph as a grayscale coverage mask at `scale` device px per logical px,
// shifted right by key.subpixel_x quarters of a device px, with the entry's synthetic styles.
std::optional<GlyphBitmap> rasterize_glyph(const FontRegistry& fonts, const GlyphKey& key, float scale);

}  // namespace vyr::ui
