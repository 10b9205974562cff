#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "ui/text/font_handles.hpp"
#include "ui/text/text_system.hpp"

namespace vyr::ui {

using FontData = std::shared_ptr<const std::vector<uint8_t>>;

// One face of a font file, open in FreeType (rasterising) and HarfBuzz (shaping, at units-per-em scale).
struct FontFace {
  FontData data;  // declared first: the handles below borrow it
  FtFace ft;
  HbFace hb_face;
  HbFont hb;
  std::string family;
  uint16_t weight = 400;
  bool italic = false;
  float units_per_em = 1000;

  uint32_t glyph_for(char32_t c) const { return FT_Get_Char_Index(ft.get(), c); }
  bool has_char(char32_t c) const { return glyph_for(c) != 0; }
};

FontMetrics font_metrics(const FontFace& face, float font_size);

// Opens every face of a font file (collections hold several).
std::expected<std::vector<std::unique_ptr<FontFace>>, std::string> load_font_faces(FT_Library library,
                                                                                   const FontData& data);

// Opens face `index` of a font file.
std::expected<std::unique_ptr<FontFace>, std::string> load_font_face(FT_Library library, const FontData& data,
                                                                    long index);

}  // namespace vyr::ui
