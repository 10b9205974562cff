#include "ui/text/shaper.hpp"

#include <algorithm>
#include <cmath>

#include "base/utf8.hpp"

namespace vyr::ui {
namespace {

// The line breaks of the editor's line rule. A line's text can end with one (a lone CR keeps its
// char); it is blank space one cell wide, never a missing-glyph box.
bool is_line_break(char32_t c) {
  return (c >= 0x0a && c <= 0x0d) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

class LineShaper {
 public:
  LineShaper(FontRegistry& fonts, hb_buffer_t* buffer, std::string_view text, float font_size)
      : fonts_(fonts), buffer_(buffer) {
    line_.text = std::string(text);
    line_.font_size = font_size;
  }

  // Shapes bytes [start, end) in the font of `desc`, with per-char fallback.
  void add_run(const FontDesc& desc, size_t start, size_t end) {
    FontId primary = fonts_.font_id(desc);
    FontMetrics metrics = font_metrics(fonts_.face(primary), line_.font_size);
    line_.ascent = std::max(line_.ascent, metrics.ascent);
    line_.descent = std::max(line_.descent, metrics.descent);
    size_t segment_start = start;
    FontId segment_font = primary;
    for (size_t at = start; at < end;) {
      size_t next = at;
      char32_t code = decode_utf8(line_.text, next);
      size_t len = next - at;
      if (code == '\t' || is_line_break(code)) {
        if (at > segment_start) shape_segment(segment_font, segment_start, at);
        float blank_end = code == '\t' ? next_tab_stop(pen_, metrics.advance) : pen_ + metrics.advance;
        add_blank(primary, at, blank_end);
        segment_start = at + len;
        segment_font = primary;
        at += len;
        continue;
      }
      FontId font = at > start && continues_cluster(code) ? segment_font : fonts_.font_for_char(desc, primary, code);
      if (font != segment_font && at > segment_start) {
        shape_segment(segment_font, segment_start, at);
        segment_start = at;
      }
      segment_font = font;
      at = next;
    }
    if (end > segment_start) shape_segment(segment_font, segment_start, end);
  }

  ShapedLine finish() {
    line_.width = pen_;
    return std::move(line_);
  }

 private:
  // Fonts have no glyph for a tab or a line break: they are the font's blank space, reaching to `end`.
  void add_blank(FontId font, size_t at, float end) {
    line_.glyphs.push_back({font, fonts_.face(font).glyph_for(' '), pen_, 0, at});
    pen_ = end;
  }

  void shape_segment(FontId font, size_t start, size_t end) {
    const FontFace& face = fonts_.face(font);
    hb_buffer_clear_contents(buffer_);
    // The whole line goes in as context so that shaping at segment edges sees its neighbours.
    hb_buffer_add_utf8(buffer_, line_.text.data(), static_cast<int>(line_.text.size()), static_cast<unsigned>(start),
                       static_cast<int>(end - start));
    hb_buffer_set_direction(buffer_, HB_DIRECTION_LTR);
    hb_buffer_set_cluster_level(buffer_, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
    hb_buffer_guess_segment_properties(buffer_);
    hb_shape(face.hb.get(), buffer_, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer_, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer_, &count);
    float scale = line_.font_size / face.units_per_em;
    for (unsigned i = 0; i < count; ++i) {
      line_.glyphs.push_back({font, infos[i].codepoint, pen_ + static_cast<float>(positions[i].x_offset) * scale,
                              -static_cast<float>(positions[i].y_offset) * scale, infos[i].cluster});
      pen_ += static_cast<float>(positions[i].x_advance) * scale;
    }
  }

  FontRegistry& fonts_;
  hb_buffer_t* buffer_;
  ShapedLine line_;
  float pen_ = 0;
};

}  // namespace

bool continues_cluster(char32_t c) {
  if (c == 0x200d || (c >= 0xfe00 && c <= 0xfe0f) || (c >= 0xe0100 && c <= 0xe01ef)) return true;
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
}

float next_tab_stop(float x, float cell_width) {
  float tab = static_cast<float>(kTabColumns) * std::max(cell_width, 1.0f);
  // A pen a rounding error short of a stop is at that stop: the tab still takes a full step.
  return (std::floor((x + tab * 1e-4f) / tab) + 1) * tab;
}

ShapedLine shape_text(FontRegistry& fonts, hb_buffer_t* buffer, std::string_view text, float font_size,
                      std::span<const TextRun> runs) {
  LineShaper shaper(fonts, buffer, text, font_size);
  static const FontDesc kDefault{};
  size_t start = 0;
  size_t i = 0;
  // Runs differing only in colour shape as one, so colour changes never break ligatures or kerning.
  while (i < runs.size() && start < text.size()) {
    size_t end = start;
    const FontDesc& desc = runs[i].font;
    for (; i < runs.size() && runs[i].font == desc; ++i) end += runs[i].len;
    end = std::min(end, text.size());
    shaper.add_run(desc, start, end);
    start = end;
  }
  // Text past the last run keeps the last run's font.
  if (start < text.size()) shaper.add_run(runs.empty() ? kDefault : runs.back().font, start, text.size());
  if (text.empty()) shaper.add_run(runs.empty() ? kDefault : runs.front().font, 0, 0);
  return shaper.finish();
}

}  // namespace vyr::ui
