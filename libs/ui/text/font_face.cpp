/*
 * Opens font files held in memory and measures their faces. Each face is opened twice over the
 * same bytes, once in FreeType and once in HarfBuzz, and the shared data pointer kept in the face
 * must outlive both. HarfBuzz is scaled to units-per-em, so its results are font units that become
 * pixels when multiplied by font size / units-per-em.
 */
#include "ui/text/font_face.hpp"

#include FT_TRUETYPE_TABLES_H

namespace vyr::ui {
namespace {

// Takes the weight class of the OS/2 table when it is set, else falls back to 700 or 400 by the
// bold style flag.
uint16_t face_weight(FT_Face face) {
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->usWeightClass > 0) {
    return os2->usWeightClass;
  }
  return (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
}

}  // namespace

FontMetrics font_metrics(const FontFace& face, float font_size) {
  float scale = font_size / face.units_per_em;
  hb_font_extents_t extents{};
  // Without usable HarfBuzz extents the FreeType values stand in. Descenders are negative, so
  // height 1200, ascender 900 and descender -200 leave a line gap of 100.
  if (!hb_font_get_h_extents(face.hb.get(), &extents) || extents.ascender <= 0) {
    extents.ascender = face.ft->ascender;
    extents.descender = face.ft->descender;
    extents.line_gap = face.ft->height - face.ft->ascender + face.ft->descender;
  }
  // The advance of '0' serves as the cell width for tabs and blanks; it stays 0 when the font has
  // no such glyph.
  hb_codepoint_t zero = 0;
  hb_position_t advance = 0;
  if (hb_font_get_nominal_glyph(face.hb.get(), '0', &zero)) advance = hb_font_get_glyph_h_advance(face.hb.get(), zero);
  return {static_cast<float>(extents.ascender) * scale, static_cast<float>(-extents.descender) * scale,
          static_cast<float>(extents.line_gap) * scale, static_cast<float>(advance) * scale};
}

std::expected<std::unique_ptr<FontFace>, std::string> load_font_face(FT_Library library, const FontData& data,
                                                                    long index) {
  auto face = std::make_unique<FontFace>();
  face->data = data;
  FT_Face raw = nullptr;
  if (FT_New_Memory_Face(library, data->data(), static_cast<FT_Long>(data->size()), index, &raw) != 0) {
    return std::unexpected("not a font file FreeType can read");
  }
  // Ownership passes to the handle before the next check, so the early return also closes the
  // face.
  face->ft.reset(raw);
  if (!FT_IS_SCALABLE(raw)) return std::unexpected("font is not scalable");
  // The blob borrows the bytes without copying. The local handle may go at the end of the function
  // because the HarfBuzz face takes its own reference.
  HbBlob blob(hb_blob_create(reinterpret_cast<const char*>(data->data()), static_cast<unsigned>(data->size()),
                             HB_MEMORY_MODE_READONLY, nullptr, nullptr));
  face->hb_face.reset(hb_face_create(blob.get(), static_cast<unsigned>(index)));
  face->hb.reset(hb_font_create(face->hb_face.get()));
  face->units_per_em = static_cast<float>(raw->units_per_EM);
  hb_font_set_scale(face->hb.get(), raw->units_per_EM, raw->units_per_EM);
  face->family = raw->family_name ? raw->family_name : "";
  face->weight = face_weight(raw);
  face->italic = (raw->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  return face;
}

// Face 0 is opened first to learn how many faces the file has. One face that fails to open fails
// the whole file.
std::expected<std::vector<std::unique_ptr<FontFace>>, std::string> load_font_faces(FT_Library library,
                                                                                   const FontData& data) {
  auto first = load_font_face(library, data, 0);
  if (!first) return std::unexpected(first.error());
  long count = (*first)->ft->num_faces;
  std::vector<std::unique_ptr<FontFace>> faces;
  faces.push_back(std::move(*first));
  for (long i = 1; i < count; ++i) {
    auto face = load_font_face(library, data, i);
    if (!face) return std::unexpected(face.error());
    faces.push_back(std::move(*face));
  }
  return faces;
}

}  // namespace vyr::ui
