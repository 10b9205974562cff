/*
 * Turns one line of a code row into data for painting. The offset helpers walk the UTF-8 text from
 * its start, so each call costs time in proportion to the line's length. segment_runs gives the
 * coloured runs, line_selection_byte_ranges gives the selected bytes, and code_row_runs can lay
 * the second over the first because both count bytes. Cursors and diagnostics are picked out per
 * line in their own units. Nothing is kept between calls.
 */
#include "editor_row/row_text.hpp"

#include <algorithm>
#include <limits>

#include "base/utf8.hpp"
#include "code_view/highlight_color.hpp"

namespace vyr {

// decode_utf8 moves `pos` past one char per step: for "aé" and n = 2 it goes 0, 1, 3.
size_t char_to_byte_offset(std::string_view text, uint64_t n) {
  size_t pos = 0;
  for (uint64_t i = 0; i < n && pos < text.size(); ++i) decode_utf8(text, pos);
  return pos;
}

uint64_t char_count(std::string_view text) {
  uint64_t count = 0;
  for (size_t pos = 0; pos < text.size(); ++count) decode_utf8(text, pos);
  return count;
}

// Code points above 0xFFFF take two UTF-16 units. With an emoji followed by "a", utf16 = 1 falls
// inside the pair and gives index 1, the char after the emoji.
uint64_t utf16_to_char_index(std::string_view text, uint64_t utf16) {
  uint64_t units = 0;
  uint64_t index = 0;
  for (size_t pos = 0; pos < text.size(); ++index) {
    if (units >= utf16) return index;
    units += decode_utf8(text, pos) > 0xFFFF ? 2 : 1;
  }
  return index;
}

std::vector<ui::StyledRun> segment_runs(const StyledRow& segments) {
  std::vector<ui::StyledRun> runs;
  runs.reserve(segments.size());
  for (const StyledSegment& s : segments) {
    HighlightLook look = highlight_color(s.class_);
    runs.push_back({s.text.size(), look.color, look.weight, look.italic, std::nullopt});
  }
  return runs;
}

std::vector<ui::StyledRun> code_row_runs(std::span<const ui::StyledRun> runs, std::span<const ByteSpan> ranges,
                                         ui::Hsla background) {
  if (ranges.empty()) return {runs.begin(), runs.end()};
  auto inside = [&](size_t at) {
    return std::ranges::any_of(ranges, [&](const ByteSpan& r) { return r.start <= at && at < r.end; });
  };
  std::vector<ui::StyledRun> out;
  size_t run_start = 0;
  for (const ui::StyledRun& run : runs) {
    size_t run_end = run_start + run.len;
    std::vector<size_t> cuts{run_start, run_end};
    for (const ByteSpan& r : ranges) {
      for (size_t edge : {r.start, r.end}) {
        if (edge > run_start && edge < run_end) cuts.push_back(edge);
      }
    }
    std::ranges::sort(cuts);
    // Ranges that touch or overlap can give the same edge twice, which would make a zero-length
    // piece.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
      ui::StyledRun piece = run;
      piece.len = cuts[i + 1] - cuts[i];
      // No range edge lies inside a piece, so testing its first byte settles the whole piece.
      if (inside(cuts[i])) piece.background = background;
      out.push_back(piece);
    }
    run_start = run_end;
  }
  return out;
}

std::vector<ByteSpan> line_selection_byte_ranges(std::span<const CharRange> selections, uint64_t line_start,
                                                 std::string_view text) {
  uint64_t line_end = line_start + char_count(text);
  std::vector<ByteSpan> out;
  for (const CharRange& s : selections) {
    // A selection may run backwards. With line_start 10 and "héllo", the selection 14..8 becomes
    // chars 10..14, then bytes 0..5.
    uint64_t start = std::max(std::min(s.start, s.end), line_start);
    uint64_t end = std::min(std::max(s.start, s.end), line_end);
    // Drops empty selections and those wholly outside the line, before the unsigned subtractions
    // below.
    if (start >= end) continue;
    out.push_back({char_to_byte_offset(text, start - line_start), char_to_byte_offset(text, end - line_start)});
  }
  return out;
}

std::vector<uint64_t> line_cursor_columns(std::span<const Position> cursors, uint64_t line, uint64_t line_len) {
  std::vector<uint64_t> columns;
  for (const Position& p : cursors) {
    // Column line_len + 1 is the place after the last char.
    if (p.line == line) columns.push_back(std::clamp<uint64_t>(p.column, 1, line_len + 1));
  }
  return columns;
}

std::vector<LineDiagnostic> line_diagnostic_ranges(std::span<const Diagnostic> diagnostics, uint64_t line) {
  std::vector<LineDiagnostic> out;
  for (const Diagnostic& d : diagnostics) {
    const LspRange& r = d.range;
    if (line < r.start_line || line > r.end_line) continue;
    uint64_t start = r.start_line == line ? r.start_character : 0;
    uint64_t end = r.end_line == line ? r.end_character : std::numeric_limits<uint64_t>::max();
    out.push_back({start, end, d.severity});
  }
  // Painted in this order: the most severe last, so a hint never hides an error on its span.
  std::ranges::stable_sort(out, std::ranges::greater{}, &LineDiagnostic::severity);
  return out;
}

}  // namespace vyr
