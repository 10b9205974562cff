/*
 * Lays out and paints a block of styled text. request_layout completes the styled runs, splits the
 * text at newlines and shapes each paragraph; measure and prepaint then cut the shaped paragraphs
 * into lines for a width, using glyph positions alone, and paint draws the lines prepaint stored.
 * The steps must run in that order, and the element must stay at its address while the layout can
 * call back, because the measure callback captures `this`. Byte offsets in a line count from its
 * paragraph's start, not the text's.
 */
#include "ui/text_element.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/window.hpp"

namespace vyr::ui {
namespace {

constexpr std::string_view kEllipsis = "…";

float glyph_end_x(const ShapedLine& s, size_t i) { return i + 1 < s.glyphs.size() ? s.glyphs[i + 1].x : s.width; }
size_t glyph_byte(const ShapedLine& s, size_t i) { return i < s.glyphs.size() ? s.glyphs[i].index : s.text.size(); }

}  // namespace

Text::Text(std::string text, std::vector<StyledRun> runs) : text_(std::move(text)), runs_(std::move(runs)) {}

LayoutId Text::request_layout(Window& window, App&) {
  style_ = window.text_style();
  // Resolve the styled runs once, covering the whole text.
  std::vector<TextRun> all;
  size_t covered = 0;
  for (const auto& r : runs_) {
    if (covered >= text_.size()) break;
    TextRun t;
    // Runs reaching past the text are cut: with 10 bytes, runs of 4 and 8 become 4 and 6. Text
    // left uncovered gets the base style below.
    t.len = std::min(r.len, text_.size() - covered);
    t.font = style_.font();
    if (r.weight) t.font.weight = *r.weight;
    if (r.italic) t.font.italic = *r.italic;
    t.color = r.color.value_or(style_.color);
    t.background = r.background;
    covered += t.len;
    all.push_back(std::move(t));
  }
  if (covered < text_.size()) all.push_back({text_.size() - covered, style_.font(), style_.color, std::nullopt});

  TextSystem& ts = window.text_system();
  paragraphs_.clear();
  size_t begin = 0, run = 0, run_used = 0;
  // The test includes the end, so an empty text, or one ending in a newline, still gets a last
  // empty paragraph.
  while (begin <= text_.size()) {
    size_t end = std::min(text_.find('\n', begin), text_.size());
    Paragraph p;
    p.begin = begin;
    for (size_t at = begin; at < end;) {
      // A run may span paragraphs, so run_used remembers how much of it is spent. For "ab\ncd"
      // with runs of 4 and 1, the first paragraph takes two bytes, the newline a third, and the
      // second paragraph one byte from each run.
      size_t take = std::min(all[run].len - run_used, end - at);
      TextRun piece = all[run];
      piece.len = take;
      p.runs.push_back(std::move(piece));
      at += take;
      run_used += take;
      if (run_used == all[run].len) ++run, run_used = 0;
    }
    if (end < text_.size() && run < all.size() && ++run_used == all[run].len) ++run, run_used = 0;  // the "\n"
    // An empty paragraph still needs a font to be shaped with.
    if (p.runs.empty()) p.runs.push_back({0, style_.font(), style_.color, std::nullopt});
    p.shaped = ts.shape_line(std::string_view(text_).substr(begin, end - begin), style_.font_size, p.runs);
    paragraphs_.push_back(std::move(p));
    if (end == text_.size()) break;
    begin = end + 1;
  }
  ellipsis_.reset();
  if (style_.ellipsis && !style_.wrap) {
    TextRun r{kEllipsis.size(), style_.font(), style_.color, std::nullopt};
    ellipsis_ = ts.shape_line(kEllipsis, style_.font_size, std::span(&r, 1));
  }
  LayoutStyle layout;
  return window.layout().add_leaf(layout, [this](std::optional<float> w, std::optional<float>, float available_width) {
    return measure(w, available_width);
  });
}

Size Text::measure(std::optional<float> width, float available_width) const {
  float max_width = width ? *width : available_width;
  // Takes the same path as prepaint, so measured and painted lines agree when the width is the
  // same.
  std::vector<Line> lines = layout_lines(max_width);
  float w = 0;
  for (const auto& l : lines) w = std::max(w, l.width);
  return {w, static_cast<float>(lines.size()) * style_.resolved_line_height()};
}

std::vector<Text::Line> Text::layout_lines(float max_width) const {
  std::vector<Line> out;
  for (size_t p = 0; p < paragraphs_.size(); ++p) {
    const ShapedLine& s = *paragraphs_[p].shaped;
    if (style_.wrap) {
      wrap_paragraph(p, max_width, out);
    } else if (ellipsis_ && s.width > max_width + 0.01f) {
      out.push_back(truncate(p, max_width));
    } else {
      out.push_back({p, 0, s.glyphs.size(), 0, s.text.size(), 0, s.width, false});
    }
  }
  return out;
}

// Greedy breaking after spaces; a word longer than the line is broken between glyphs.
void Text::wrap_paragraph(size_t p, float max_width, std::vector<Line>& out) const {
  const ShapedLine& s = *paragraphs_[p].shaped;
  size_t start = 0;
  size_t word_start = 0;  // first glyph after the last space; 0 while none
  auto push = [&](size_t end) {
    while (end > start && s.text[s.glyphs[end - 1].index] == ' ') --end;  // spaces at a break take no room
    float x0 = start < s.glyphs.size() ? s.glyphs[start].x : s.width;
    float x1 = end < s.glyphs.size() ? s.glyphs[end].x : s.width;
    out.push_back({p, start, end, glyph_byte(s, start), glyph_byte(s, end), x0, x1 - x0, false});
  };
  for (size_t i = 0; i < s.glyphs.size(); ++i) {
    float line_x = s.glyphs[start].x;
    // Requiring i > start leaves at least one glyph on each line, even when the width is smaller
    // than a glyph.
    if (glyph_end_x(s, i) - line_x > max_width + 0.01f && i > start) {
      // With 10 px glyphs and a width of 50, "aaa bb" overflows at the last glyph; word_start is
      // 4, so the first line becomes "aaa", 30 wide, and the next starts at "bb".
      size_t at = word_start > start ? word_start : i;
      push(at);
      start = at;
    }
    if (s.text[s.glyphs[i].index] == ' ') word_start = i + 1;
  }
  // Also runs for a paragraph without glyphs, giving it one empty line that keeps its height.
  push(s.glyphs.size());
}

Text::Line Text::truncate(size_t p, float max_width) const {
  const ShapedLine& s = *paragraphs_[p].shaped;
  // With a width of 50, an ellipsis of 10 and 10 px glyphs, room is 40 and four glyphs stay. If
  // the ellipsis alone is too wide, room is 0 and the reported width is capped.
  float room = std::max(max_width - ellipsis_->width, 0.0f);
  size_t keep = 0;
  while (keep < s.glyphs.size() && glyph_end_x(s, keep) <= room + 0.01f) ++keep;
  float kept_width = keep < s.glyphs.size() ? s.glyphs[keep].x : s.width;
  return {p, 0, keep, 0, glyph_byte(s, keep), 0, std::min(kept_width + ellipsis_->width, max_width), true};
}

// Breaks the lines again because the final width may differ from the ones tried while measuring.
void Text::prepaint(Bounds bounds, Window&, App&) { lines_ = layout_lines(bounds.size.width); }

void Text::paint(Bounds bounds, Window& window, App&) {
  float line_height = style_.resolved_line_height();
  for (size_t i = 0; i < lines_.size(); ++i) {
    Point origin{bounds.left(), bounds.top() + static_cast<float>(i) * line_height};
    paint_line(lines_[i], origin, window);
  }
}

void Text::paint_line(const Line& line, Point origin, Window& window) const {
  const Paragraph& para = paragraphs_[line.paragraph];
  const ShapedLine& s = *para.shaped;
  float line_height = style_.resolved_line_height();
  // Spare height is split evenly above and below: a line height of 20 with ascent 12 and descent 4
  // puts the baseline 2 + 12 = 14 below the top.
  float baseline = origin.y + (line_height - (s.ascent + s.descent)) / 2 + s.ascent;
  float scale = window.scale_factor();

  // Backgrounds of runs, then the glyphs grouped by colour.
  size_t run_begin = 0;
  for (const auto& r : para.runs) {
    // Clips the run to this line's bytes, so spaces trimmed at a break get no background.
    size_t b = std::max(run_begin, line.byte_begin), e = std::min(run_begin + r.len, line.byte_end);
    if (r.background && b < e) {
      float x0 = s.x_for_index(b) - line.x_start, x1 = s.x_for_index(e) - line.x_start;
      window.paint_quad({{{origin.x + x0, origin.y}, {x1 - x0, line_height}}, {}, Fill{*r.background}, {}, {}, {}});
    }
    run_begin += r.len;
  }
  // Shaping ignores colour, so a ligature can span two colours; it is painted in the colour at its
  // first byte.
  auto color_at = [&](size_t byte) {
    size_t at = 0;
    for (const auto& r : para.runs) {
      if (byte < at + r.len) return r.color;
      at += r.len;
    }
    return style_.color;
  };
  auto positioned = [&](const ShapedGlyph& g, float x) {
    float device_x = x * scale;
    // Keeps the quarter pixel the pen falls in: 10.6 gives 0.6 * 4 = 2.4, so 2. floor keeps the
    // fraction positive left of zero too.
    auto subpixel = static_cast<uint8_t>(static_cast<int>((device_x - std::floor(device_x)) * 4) & 3);
    return PositionedGlyph{GlyphKey{g.font, g.glyph, s.font_size, subpixel}, {x, baseline + g.y_offset}};
  };
  GlyphRun run;
  for (size_t i = line.glyph_begin; i < line.glyph_end; ++i) {
    const ShapedGlyph& g = s.glyphs[i];
    Hsla color = color_at(g.index);
    // Only a colour change ends a run; the font may change within one, as each glyph's key names
    // its own.
    if (!run.glyphs.empty() && !(run.color == color)) {
      window.paint_glyph_run(std::move(run));
      run = GlyphRun{};
    }
    run.color = color;
    run.glyphs.push_back(positioned(g, origin.x + g.x - line.x_start));
  }
  if (!run.glyphs.empty()) window.paint_glyph_run(std::move(run));

  std::string shown = s.text.substr(line.byte_begin, line.byte_end - line.byte_begin);
  if (line.ellipsis) {
    // The ellipsis starts where the first dropped glyph stood. x_start is not subtracted because
    // truncated lines start at 0.
    float x = origin.x + (line.glyph_end < s.glyphs.size() ? s.glyphs[line.glyph_end].x : s.width);
    GlyphRun tail;
    tail.color = style_.color;
    for (const auto& g : ellipsis_->glyphs) tail.glyphs.push_back(positioned(g, x + g.x));
    window.paint_glyph_run(std::move(tail));
    shown += kEllipsis;
  }
  // Records what is visible: dropped text is left out and the ellipsis is included.
  window.record_text(std::move(shown), {origin, {line.width, line_height}});
}

}  // namespace vyr::ui
