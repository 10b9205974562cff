/*
 * Turns one line of text into wrapped visual lines and paints them, and maps a point back to a
 * column. request_layout resolves the colour runs and sets up the shaping, and the layout callback
 * then calls measure, which wraps at the width on offer. prepaint wraps at the final width, fills
 * the shared RowLayout and places the blame; paint draws from that state, so the three steps must
 * run in this order. Char indexes count from `stops()`, where stop k is the boundary before char
 * k, while runs and pieces are measured in bytes.
 */
#include "editor_row/editor_row.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/fatal.hpp"
#include "editor_row/shaped_paint.hpp"
#include "ui/window.hpp"

namespace vyr {
namespace {

// Caret geometry inside a line box of 18 px.
constexpr float kCaretWidth = 1.5f;
// From 3 px for 12 px, the caret ends at 15 and leaves 3 px free at both ends of an 18 px line.
constexpr float kCaretTop = 3.0f;
constexpr float kCaretHeight = 12.0f;
constexpr float kUnderlineTop = 14.0f;
constexpr float kUnderlineThickness = 1.5f;
constexpr float kUnderlineMinWidth = 6.0f;
// How far past its edge an unwrapped row is shaped: its glyphs still show in the pane's padding.
constexpr float kOverhang = 64.0f;
// Used while the window's width is unknown.
constexpr float kFallbackWidth = 4096.0f;

// Makes the runs cover the text exactly, filling unset colours and font traits from `style`. With
// 10 bytes of text, runs of 8 and 5 become 8 and 2, while runs of 4 and 3 gain a third of 3 in the
// plain style.
std::vector<ui::TextRun> resolve_runs(const std::vector<ui::StyledRun>& styled, const ui::TextStyle& style,
                                      size_t text_size) {
  std::vector<ui::TextRun> runs;
  size_t covered = 0;
  for (const ui::StyledRun& r : styled) {
    if (covered >= text_size) break;
    ui::TextRun run{std::min(r.len, text_size - covered), style.font(), r.color.value_or(style.color),
                    r.background};
    if (r.weight) run.font.weight = *r.weight;
    if (r.italic) run.font.italic = *r.italic;
    covered += run.len;
    runs.push_back(std::move(run));
  }
  // Empty text still gets one run of length 0, because RowShaping needs at least one run.
  if (covered < text_size || runs.empty()) {
    runs.push_back({text_size - covered, style.font(), style.color, std::nullopt});
  }
  return runs;
}

// Caret x before byte `at`, from the boundaries sorted by byte.
float x_of_byte(const std::vector<std::pair<size_t, float>>& stops, size_t at) {
  // The stop before the first one past `at` is the last at or before it, so a byte inside a
  // multi-byte char gets that char's left edge.
  auto it = std::ranges::upper_bound(stops, at, {}, &std::pair<size_t, float>::first);
  return it == stops.begin() ? 0.0f : std::prev(it)->second;
}

}  // namespace

void LineWrap::feed(const std::vector<std::pair<size_t, float>>& stops, std::string_view text) {
  uint64_t k = next_++;
  char c = text[stops[k].first];
  bool space = c == ' ' || c == '\t';
  // Spaces at a break hang past the edge instead of starting the next line.
  if (!space && k > start_ && stops[k + 1].second - stops[start_].second > max_width_ + 0.01f) {
    // The strict comparison stops a space from being used twice: after a break at it, after_space_
    // equals start_, and a further overflow breaks before char k instead.
    start_ = after_space_ > start_ ? after_space_ : k;
    starts_.push_back(start_);
  }
  if (space) after_space_ = k + 1;
}

// n chars have n + 1 stops, so the loop ends once the last char is placed. Empty text yields the
// single start 0.
std::vector<uint64_t> wrap_points(const std::vector<std::pair<size_t, float>>& stops, std::string_view text,
                                  float max_width) {
  LineWrap wrap(max_width);
  while (wrap.next() + 1 < stops.size()) wrap.feed(stops, text);
  return wrap.starts();
}

// A pane 800 px wide with 8 px chars gives (800 + 64) / 8 = 108 chars; wrapped with 40 visible
// rows it gives 108 * 42 = 4536. The floor of 1 px avoids a division by zero, and the cap on rows
// keeps the + 2 from wrapping around.
uint64_t drawn_line_chars(float width, uint64_t visible_rows, bool soft_wrap, float char_width) {
  float w = std::isfinite(width) && width > 0 ? width : kFallbackWidth;
  auto per_line = static_cast<uint64_t>(std::ceil((w + kOverhang) / std::max(char_width, 1.0f)));
  // A wrapped row shows as many visual lines as fit, plus the partly shown one at each end.
  uint64_t lines = soft_wrap ? std::min<uint64_t>(visible_rows, 1u << 20) + 2 : 1;
  return per_line * lines;
}

// Points above the row count as on its first visual line and points below as on its last. A layout
// that no prepaint has filled has no lines and gives column 1.
uint64_t column_at(const RowLayout& layout, float x, float y, bool char_under_pointer) {
  if (layout.lines.empty()) return 1;
  auto index = static_cast<size_t>(std::floor(std::max(y - layout.origin.y, 0.0f) / layout.line_height));
  const auto& bounds = layout.lines[std::min(index, layout.lines.size() - 1)].boundaries;
  float px = x - layout.origin.x;
  if (char_under_pointer) {
    // A point left of the text is answered like one past its right end: the column after the
    // line's last char.
    if (px < 0 || px >= bounds.back().second) return bounds.back().first + 1;
    // Takes the first char whose right edge lies past the point. With edges 0, 8, 16 and px = 10,
    // that is char 1, column 2; a char of zero width is passed over.
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
      if (bounds[i + 1].second > px) return bounds[i].first + 1;
    }
    return bounds.back().first + 1;
  }
  // Compares with the middle of each char: with edges 0, 8, 16, px = 11 is left of 12 and gives
  // column 2, while px = 13 falls through to column 3.
  for (size_t i = 0; i + 1 < bounds.size(); ++i) {
    if (px < (bounds[i].second + bounds[i + 1].second) / 2) return bounds[i].first + 1;
  }
  return bounds.back().first + 1;
}

EditorRow::EditorRow(std::string text, std::vector<ui::StyledRun> runs, bool wrap)
    : text_(std::move(text)), styled_(std::move(runs)), wrap_(wrap) {}

EditorRow& EditorRow::carets(std::vector<RowCaret> carets) {
  carets_ = std::move(carets);
  return *this;
}

EditorRow& EditorRow::underlines(std::vector<RowUnderline> underlines) {
  underlines_ = std::move(underlines);
  return *this;
}

EditorRow& EditorRow::inline_blame(RowBlame blame, uint64_t line) {
  blame_ = std::move(blame);
  blame_line_ = line;
  return *this;
}

// At least one line must remain, since prepaint and locate read the boundaries of drawn lines and
// measure derives the height from their count.
EditorRow& EditorRow::max_lines(size_t lines) {
  max_lines_ = std::max<size_t>(lines, 1);
  return *this;
}

EditorRow& EditorRow::truncated(bool truncated) {
  truncated_ = truncated;
  return *this;
}

EditorRow& EditorRow::on_short(std::function<void(ui::Window&)> handler) {
  on_short_ = std::move(handler);
  return *this;
}

ui::LayoutId EditorRow::request_layout(ui::Window& window, ui::App&) {
  const ui::TextStyle& style = window.text_style();
  line_height_ = style.resolved_line_height();
  font_ = style.font();
  runs_ = resolve_runs(styled_, style, text_.size());
  run_starts_.clear();
  size_t run_start = 0;
  for (const ui::TextRun& r : runs_) {
    run_starts_.push_back(run_start);
    run_start += r.len;
  }
  // The shaping keeps views of text_ and runs_, so both must be final here and stay untouched
  // while it is in use.
  shaping_.emplace(text_, runs_, style.font_size, window.text_system());
  // The callback captures `this`, so the row must stay at its address until layout has run.
  return window.layout().add_leaf({}, [this](std::optional<float> w, std::optional<float>, float available_width) {
    return measure(w, available_width);
  });
}

// A fixed width wins, then a finite available width. With neither, the row asks for its full
// unwrapped width, the one case that shapes the whole text whatever its length.
ui::Size EditorRow::measure(std::optional<float> width, float available_width) {
  if (!shaping_) fatal("measurement has not been performed");
  if (!width && !std::isfinite(available_width)) shaping_->reach_x(std::numeric_limits<float>::infinity());
  float w = width.value_or(std::isfinite(available_width) ? available_width : shaping_->stops().back().second);
  return {w, static_cast<float>(wrap_at(w).starts.size()) * line_height_};
}

// Remembers the last width asked for, so prepaint reuses the result of measure when the width did
// not change. The returned reference is to wrapped_ itself and a call with another width
// overwrites it.
const EditorRow::Wrapped& EditorRow::wrap_at(float width) {
  if (wrapped_.width == width) return wrapped_;
  RowShaping& shaping = *shaping_;
  wrapped_.width = width;
  // Shaping stops at the first piece that ends past the overhang, so a last stop beyond it means
  // the row is filled; otherwise the text ran out first.
  if (!wrap_) {
    shaping.reach_x(width + kOverhang);
    wrapped_.starts = {0};
    wrapped_.end = shaping.stops().size() - 1;
    wrapped_.filled = shaping.stops().back().second > width + kOverhang;
    return wrapped_;
  }
  // reach_stop shapes just enough for feed to read both edges of the next char.
  LineWrap wrap(std::max(width, 1.0f));
  while (wrap.starts().size() <= max_lines_ && shaping.reach_stop(wrap.next() + 1)) wrap.feed(shaping.stops(), text_);
  wrapped_.starts = wrap.starts();
  // The loop goes one line beyond the limit on purpose: that extra start shows that the text
  // continues and marks where the last drawn line ends. With max_lines_ = 3, starts {0, 40, 80,
  // 120} become {0, 40, 80} with end 120.
  wrapped_.filled = wrapped_.starts.size() > max_lines_;
  if (wrapped_.filled) {
    wrapped_.end = wrapped_.starts[max_lines_];
    wrapped_.starts.resize(max_lines_);
  } else {
    wrapped_.end = shaping.stops().size() - 1;
  }
  return wrapped_;
}

void EditorRow::prepaint(ui::Bounds bounds, ui::Window& window, ui::App&) {
  if (!shaping_) fatal("measurement has not been performed");
  const Wrapped& wrapped = wrap_at(bounds.size.width);
  const auto& stops = shaping_->stops();
  // The line's real end shows when the text is not a cut prefix, is shaped to its end, and its
  // last stop is the last one drawn.
  shows_end_ = !truncated_ && shaping_->complete() && wrapped.end + 1 == stops.size();
  if (truncated_ && !wrapped.filled && on_short_) on_short_(window);
  // Filled in place: listeners hold this handle from before the frame was laid out.
  RowLayout& layout = *layout_;
  layout.origin = bounds.origin;
  layout.line_height = line_height_;
  layout.lines.clear();
  for (size_t i = 0; i < wrapped.starts.size(); ++i) {
    uint64_t first = wrapped.starts[i];
    // Neighbouring lines share a boundary: starts {0, 3} with end 7 give boundaries 0..3 and 3..7,
    // with x measured anew from each line's first char.
    uint64_t end = i + 1 < wrapped.starts.size() ? wrapped.starts[i + 1] : wrapped.end;
    VisualLine line;
    line.boundaries.reserve(end - first + 1);
    for (uint64_t k = first; k <= end; ++k) line.boundaries.emplace_back(k, stops[k].second - stops[first].second);
    layout.lines.push_back(std::move(line));
  }
  prepainted_ = true;
  placed_blame_.reset();
  // The blame follows the text's end, so it is left out when that end is not drawn.
  if (blame_ && shows_end_) {
    float last_top = bounds.top() + static_cast<float>(layout.lines.size() - 1) * line_height_;
    float last_width = layout.lines.back().boundaries.back().second;
    BlameAnchor anchor{bounds.left() + last_width, bounds.right(), last_top, line_height_, font_};
    placed_blame_ = inline_blame_details(*blame_, blame_line_, anchor, window);
  }
}

// Draws from the wrap that prepaint stored, then puts underlines and carets over the text.
void EditorRow::paint(ui::Bounds bounds, ui::Window& window, ui::App&) {
  if (!prepainted_) fatal("prepaint has not been performed");
  for (size_t i = 0; i < wrapped_.starts.size(); ++i) {
    paint_line(i, {bounds.left(), bounds.top() + static_cast<float>(i) * line_height_}, window);
  }
  paint_marks(bounds.origin, window);
  if (placed_blame_) paint_inline_blame(*placed_blame_, window);
}

// Visual line and x of the caret before `char_index`; none when that place is not drawn.
std::optional<std::pair<size_t, float>> EditorRow::locate(uint64_t char_index) const {
  // While more text follows, the boundary at `end` belongs to a char that is not drawn, so it has
  // no place here. When the end shows, larger indexes clamp to it.
  if (!shows_end_ && char_index >= wrapped_.end) return std::nullopt;
  const auto& lines = layout_->lines;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& b = lines[i].boundaries;
    // A boundary shared by two lines goes to the later one: with 0..3 and 3..7, index 3 is at x 0
    // of the second line.
    if (char_index < b.back().first || i + 1 == lines.size()) {
      // Boundaries hold consecutive char indexes, so the distance from the first one is the
      // position in the vector.
      uint64_t at = std::clamp(char_index, b.front().first, b.back().first) - b.front().first;
      return std::pair{i, b[at].second};
    }
  }
  return std::pair{size_t{0}, 0.0f};
}

// Paints the backgrounds first so that the glyphs land on top of them.
void EditorRow::paint_line(size_t index, ui::Point origin, ui::Window& window) const {
  const auto& stops = shaping_->stops();
  uint64_t first = wrapped_.starts[index];
  uint64_t end = index + 1 < wrapped_.starts.size() ? wrapped_.starts[index + 1] : wrapped_.end;
  size_t byte_begin = stops[first].first, byte_end = stops[end].first;
  float x_start = stops[first].second;

  size_t run_begin = 0;
  for (const ui::TextRun& r : runs_) {
    if (run_begin >= byte_end) break;
    // The part of the run on this visual line; a run crossing a wrap paints a piece of its
    // background on each line.
    size_t b = std::max(run_begin, byte_begin), e = std::min(run_begin + r.len, byte_end);
    if (r.background && b < e) {
      float x0 = x_of_byte(stops, b) - x_start, x1 = x_of_byte(stops, e) - x_start;
      window.paint_quad({{{origin.x + x0, origin.y}, {x1 - x0, line_height_}}, {}, ui::Fill{*r.background}, {}, {}, {}});
    }
    run_begin += r.len;
  }

  // Centres the text's height in the line: 18 px with ascent 11 and descent 3 leaves 2 px above,
  // so the baseline is 13 px down.
  float baseline = origin.y + (line_height_ - (shaping_->ascent() + shaping_->descent())) / 2 + shaping_->ascent();
  const auto& pieces = shaping_->pieces();
  // Skips the pieces that end at or before the line's first byte. A long word broken between chars
  // is one piece seen by two lines.
  auto piece = std::ranges::upper_bound(pieces, byte_begin, {}, &RowPiece::end);
  for (; piece != pieces.end() && piece->begin < byte_end; ++piece) {
    if (!piece->shaped) continue;  // a tab is blank
    // The runs from the one holding the piece's first byte.
    size_t run = static_cast<size_t>(std::ranges::upper_bound(run_starts_, piece->begin) - run_starts_.begin()) - 1;
    // Clips the piece to the line in the piece's own bytes: piece [60, 70) on line [64, 90) gives
    // 4 to 10. The last two values relate the line's start to the piece's x and the piece's start
    // to its first run.
    ShapedSpan span{std::max(byte_begin, piece->begin) - piece->begin, std::min(byte_end, piece->end) - piece->begin,
                    x_start - piece->x, piece->begin - run_starts_[run]};
    paint_shaped_line(*piece->shaped, std::span(runs_).subspan(run), span, {origin.x, baseline}, window);
  }
  float width = stops[end].second - x_start;
  window.record_text(text_.substr(byte_begin, byte_end - byte_begin), {origin, {width, line_height_}});
}

void EditorRow::paint_marks(ui::Point origin, ui::Window& window) const {
  for (const RowUnderline& u : underlines_) {
    auto start = locate(u.start);
    if (!start) continue;
    auto [line, x0] = *start;
    auto end = locate(u.end);
    // When the end lies on another visual line or is not drawn, the underline stops at the end of
    // the line it started on.
    float x1 = end && end->first == line ? end->second : layout_->lines[line].boundaries.back().second;
    float y = origin.y + static_cast<float>(line) * line_height_ + kUnderlineTop + kUnderlineThickness / 2;
    // The minimum width keeps an empty range visible.
    window.paint_underline({{origin.x + x0, y}, std::max(x1 - x0, kUnderlineMinWidth), kUnderlineThickness,
                            u.color, false, {}});
  }
  for (const RowCaret& c : carets_) {
    // Columns are 1-based and char indexes 0-based; column 0 is treated as 1 rather than wrapping
    // around.
    auto place = locate(c.column > 0 ? c.column - 1 : 0);
    if (!place) continue;
    float top = origin.y + static_cast<float>(place->first) * line_height_ + kCaretTop;
    window.paint_quad({{{origin.x + place->second, top}, {kCaretWidth, kCaretHeight}}, {}, ui::Fill{c.color}, {}, {}, {}});
  }
}

}  // namespace vyr
