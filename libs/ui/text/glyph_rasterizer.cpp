/*
 * Draws one glyph with FreeType and copies out its coverage mask. Size and transform are set on
 * the face that the registry shares, so each call sets both before loading and clears the
 * transform on leaving.
 */
#include "ui/text/glyph_rasterizer.hpp"

#include <cmath>
#include <cstring>

#include FT_OUTLINE_H

namespace vyr::ui {
namespace {

constexpr FT_Fixed kItalicShear = 0x10000 * 2 / 10;  // about 11 degrees, like most obliques

// Clears the face's transform however rasterising ends.
struct TransformScope {
  FT_Face face;
  ~TransformScope() { FT_Set_Transform(face, nullptr, nullptr); }
};

// Packs the rows without padding: FreeType's pitch can be larger than the width, so rows are
// copied one by one.
GlyphBitmap copy_bitmap(const FT_GlyphSlot slot) {
  const FT_Bitmap& bitmap = slot->bitmap;
  GlyphBitmap out;
  out.width = static_cast<int>(bitmap.width);
  out.height = static_cast<int>(bitmap.rows);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (int row = 0; row < out.height; ++row) {
    const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    std::memcpy(out.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(out.width), src,
                static_cast<size_t>(out.width));
  }
  return out;
}

}  // namespace

std::optional<GlyphBitmap> rasterize_glyph(const FontRegistry& fonts, const GlyphKey& key, float scale) {
  const FontEntry& entry = fonts.entry(key.font);
  FT_Face face = fonts.face(key.font).ft.get();
  // FreeType sizes are in 1/64 px, and at 72 dpi a point is a pixel: 13 px at scale 1.5 gives
  // 1248.
  auto px = std::lround(key.size * scale * 64);
  if (px <= 0 || FT_Set_Char_Size(face, 0, px, 72, 72) != 0) return std::nullopt;
  TransformScope scope{face};
  FT_Matrix matrix{0x10000, entry.synthetic_italic ? kItalicShear : 0, 0, 0x10000};
  // Also in 1/64 px, so a quarter pixel is 16 and variant 3 shifts by 48.
  FT_Vector delta{key.subpixel_x * 16, 0};
  FT_Set_Transform(face, &matrix, &delta);
  if (FT_Load_Glyph(face, key.glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) return std::nullopt;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return std::nullopt;
  if (entry.synthetic_bold) {
    // Thickens by 1/24 of the em, 1 px at 24 px. This changes the outline, so it must come before
    // rendering.
    FT_Outline_Embolden(&slot->outline, FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24);
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return std::nullopt;
  return copy_bitmap(slot);
}

}  // namespace vyr::ui
