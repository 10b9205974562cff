/*
 * Picks, shapes and paints the blame text that follows a code row. inline_blame_details measures
 * ever shorter candidates through inline_blame_text, keeps the first that fits and registers its
 * hitbox and tooltip; paint_inline_blame later draws the stored result without measuring again.
 * The candidates share one field order, on which the colouring in row_text_runs relies.
 */
#include "editor_row/inline_blame.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "chrome/full_text.hpp"
#include "editor_row/row_text.hpp"
#include "editor_row/shaped_paint.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "ui/window.hpp"

namespace vyr {
namespace {

constexpr float kBlameFontSize = 11.0f;
constexpr float kGapAfterText = 24.0f;
constexpr std::string_view kFieldSeparator = " · ";
constexpr std::string_view kSummarySeparator = "  —  ";
constexpr std::string_view kCutMark = "…";
constexpr const char* kElementName = "inline-blame-details";

std::string medium_text(const RowBlame& b) {
  return b.short_id + std::string(kFieldSeparator) + b.author + std::string(kFieldSeparator) + b.age;
}

std::string summary_head(const RowBlame& b) { return medium_text(b) + std::string(kSummarySeparator); }

// The char count is turned into a byte offset so that the cut never splits a multi-byte char.
std::string cut_text(const RowBlame& b, uint64_t summary_chars) {
  return summary_head(b) + b.summary.substr(0, char_to_byte_offset(b.summary, summary_chars)) + std::string(kCutMark);
}

// Grows the summary char by char and keeps the last length that fitted: if "Fix" plus the mark
// fits and one more char does not, the result ends in "Fix…". Nothing is returned when even the
// bare mark after the head is too wide.
std::optional<std::string> cut_to_fit(const RowBlame& b, const std::function<bool(const std::string&)>& fits) {
  if (!fits(cut_text(b, 0))) return std::nullopt;
  uint64_t chars = char_count(b.summary), kept = 0;
  while (kept < chars && fits(cut_text(b, kept + 1))) ++kept;
  return cut_text(b, kept);
}

std::vector<ui::TextRun> text_runs(const RowBlame& blame, std::string_view text, const ui::FontDesc& font) {
  std::vector<ui::TextRun> runs;
  for (const ui::StyledRun& r : row_text_runs(blame, text))
    runs.push_back({r.len, font, r.color.value_or(ui::Hsla{}), {}});
  return runs;
}

}  // namespace

// Tries the candidates from longest to shortest; a text exactly as wide as the room still fits.
std::optional<std::string> inline_blame_text(const RowBlame& blame, float available,
                                             const std::function<float(std::string_view)>& width) {
  if (!std::isfinite(available) || available <= 0) return std::nullopt;
  auto fits = [&](const std::string& text) { return width(text) <= available; };
  std::string full = summary_head(blame) + blame.summary;
  if (fits(full)) return full;
  if (auto cut = cut_to_fit(blame, fits)) return cut;
  if (std::string medium = medium_text(blame); fits(medium)) return medium;
  if (std::string short_text = blame.short_id + std::string(kFieldSeparator) + blame.author; fits(short_text)) {
    return short_text;
  }
  return std::nullopt;
}

// Walks the fields by byte length and clips each at the text's end, which works because every
// candidate starts with the same fields in the same order. For a 7-byte id and the author "Ann",
// the short text has 14 bytes and gets runs of 7, 4 and 3.
std::vector<ui::StyledRun> row_text_runs(const RowBlame& b, std::string_view text) {
  ui::Hsla muted = theme::color_muted();
  const std::pair<size_t, ui::Hsla> fields[] = {
      {b.short_id.size(), theme::color_accent()},
      {kFieldSeparator.size(), muted},
      {b.author.size(), muted},
      {kFieldSeparator.size(), muted},
      {b.age.size(), theme::color_text_secondary()},
      {kSummarySeparator.size(), muted},
      {text.size(), muted},  // the summary, cut or not, runs to the end
  };
  std::vector<ui::StyledRun> runs;
  size_t covered = 0;
  for (const auto& [len, color] : fields) {
    size_t end = std::min(covered + len, text.size());
    // Fields past the end of a shortened text, and empty ones, add no run.
    if (end > covered) runs.push_back({end - covered, color, std::nullopt, std::nullopt, std::nullopt});
    covered = end;
  }
  return runs;
}

std::optional<PlacedBlame> inline_blame_details(const RowBlame& blame, uint64_t line, const BlameAnchor& anchor,
                                                ui::Window& window) {
  // Family, weight and slant are the blame's own; the row's font supplies just the fallbacks.
  ui::FontDesc font{theme::kUiFontFamily, ui::FontWeight::Normal, false, anchor.font.fallbacks};
  // Measuring and painting share this shaping, so the chosen text takes exactly the width it was
  // judged by.
  auto shape = [&](std::string_view text) {
    std::vector<ui::TextRun> runs = text_runs(blame, text, font);
    return window.text_system().shape_line(text, kBlameFontSize, runs);
  };
  // A line ending at 500 with the right edge at 800 leaves 276 px. Text that reaches the edge
  // makes this negative, and no blame is shown.
  float available = anchor.right - anchor.line_end - kGapAfterText;
  std::optional<std::string> text =
      inline_blame_text(blame, available, [&](std::string_view t) { return shape(t)->width; });
  // Leaves before anything is registered, so a row without blame text has no hitbox or tooltip for
  // it.
  if (!text) return std::nullopt;

  PlacedBlame placed{*text, shape(*text), text_runs(blame, *text, font), {}};
  placed.bounds = {{anchor.line_end + kGapAfterText, anchor.top}, {placed.shaped->width, anchor.line_height}};
  ui::ElementId id(std::string(kElementName), line);
  window.record_bounds(kElementName, placed.bounds);
  window.record_bounds(id, placed.bounds);
  ui::HitboxId hitbox = window.insert_hitbox(placed.bounds, id);
  // The tooltip takes the full details, however much the drawn text was shortened.
  window.set_tooltip(hitbox, full_text_tooltip(blame.details));
  return placed;
}

void paint_inline_blame(const PlacedBlame& placed, ui::Window& window) {
  const ui::ShapedLine& s = *placed.shaped;
  // Centres ascent plus descent in the row's line height, as the row does for its own text; the
  // smaller blame font can therefore sit on a slightly different baseline.
  float baseline = placed.bounds.top() + (placed.bounds.size.height - (s.ascent + s.descent)) / 2 + s.ascent;
  // The span covers the whole text with no shift, since the blame is a single shaped line that
  // never wraps.
  paint_shaped_line(s, placed.runs, {0, placed.text.size(), 0}, {placed.bounds.left(), baseline}, window);
  window.record_text(placed.text, placed.bounds);
}

}  // namespace vyr
