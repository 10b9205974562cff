#pragma once

// Contract between the element tree (which shapes text in prepaint and paints glyph runs)
// and the text system (FreeType + HarfBuzz + fontconfig). Indexes into text are UTF-8 bytes.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/color.hpp"
#include "ui/text/font.hpp"

namespace vyr::ui {

// A styled stretch of a line: the next `len` bytes of the text.
struct TextRun {
  size_t len = 0;
  FontDesc font;
  Hsla color;
  std::optional<Hsla> background;
};

struct FontMetrics {
  float ascent = 0;   // positive, above the baseline
  float descent = 0;  // positive, below the baseline
  float line_gap = 0;
  float advance = 0;  // advance of "0", the cell width of a monospace face
};

// Chars that belong to the cluster before them (marks, joiners, variation selectors): text is
// never cut for shaping right before one.
bool continues_cluster(char32_t c);

// A tab is blank space up to the next tab stop; stops lie every kTabColumns cells of the font.
inline constexpr int kTabColumns = 4;
// The x where a tab starting at `x` ends, with stops measured from the line's start.
float next_tab_stop(float x, float cell_width);

struct ShapedGlyph {
  FontId font = 0;
  uint32_t glyph = 0;
  float x = 0;         // pen x from the line's start
  float y_offset = 0;  // from the baseline, positive down
  size_t index = 0;    // byte index of the cluster in the text
};

struct ShapedLine {
  std::string text;
  float font_size = 0;
  float width = 0;
  float ascent = 0;
  float descent = 0;
  std::vector<ShapedGlyph> glyphs;

  // x of the caret before byte `index` (the line's width at or past the end).
  float x_for_index(size_t index) const;
  // Byte index of the char boundary whose caret is nearest to `x`.
  size_t closest_index_for_x(float x) const;
  // Byte index of the char under `x`, or nullopt past the end of the line.
  std::optional<size_t> index_for_x(float x) const;
  // Every char boundary in order as (byte index, caret x), ending with (text size, width).
  std::vector<std::pair<size_t, float>> caret_stops() const;
};

struct GlyphBitmap {
  int width = 0;
  int height = 0;
  int left = 0;  // from the pen position to the bitmap's left edge, in device px
  int top = 0;   // from the baseline up to the bitmap's top edge, in device px
  bool color = false;           // RGBA (colour emoji) instead of an alpha mask
  std::vector<uint8_t> pixels;  // width * height bytes, or * 4 when `color`
};

class TextSystem {
 public:
  TextSystem();
  ~TextSystem();
  TextSystem(const TextSystem&) = delete;
  TextSystem& operator=(const TextSystem&) = delete;

  // Registers a font file held in memory (the bundled faces).
  std::expected<void, std::string> add_font(std::vector<uint8_t> data);
  // Gets the installed fonts ready on another thread, for a first frame that needs a fallback glyph.
  void load_system_fonts_in_background();

  FontId font_id(const FontDesc& desc);
  FontMetrics metrics(FontId font, float font_size);
  // The family name of the face behind `font` (fallback fonts included).
  std::string family_name(FontId font) const;

  // Shapes one line (no line breaks) with its runs; results are cached across frames.
  std::shared_ptr<const ShapedLine> shape_line(std::string_view text, float font_size,
                                               std::span<const TextRun> runs);

  // Rasterises one glyph at `scale` device px per logical px.
  std::optional<GlyphBitmap> rasterize(const GlyphKey& key, float scale);

  // Drops cached lines that were not used since the previous call.
  void finish_frame();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vyr::ui
