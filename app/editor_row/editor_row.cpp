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
constexpr float kCaretTop = 3.0f;
constexpr float kCaretHeight = 12.0f;
constexpr float kUnderlineTop = 14.0f;
constexpr float kUnderlineThickness = 1.5f;
constexpr float kUnderlineMinWidth = 6.0f;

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
  if (covered < text_size || runs.empty()) {
    runs.push_back({text_size - covered, style.font(), style.color, std::nullopt});
  }
  return runs;
}

// Caret x before byte `at`, from the boundaries sorted by byte.
float x_of_byte(const std::vector<std::pair<size_t, float>>& stops, size_t at) {
  auto it = std::ranges::upper_bound(stops, at, {}, &std::pair<size_t, float>::first);
  return it == stops.begin() ? 0.0f : std::prev(it)->second;
}

}  // namespace

std::vector<uint64_t> wrap_points(const std::vector<std::pair<size_t, float>>& stops, std::string_view text,
                                  float max_width) {
  std::vector<uint64_t> starts{0};
  uint64_t chars = stops.empty() ? 0 : stops.size() - 1;
  uint64_t start = 0;
  uint64_t after_space = 0;  // first char after the last space of the current line; 0 while none
  for (uint64_t k = 0; k < chars; ++k) {
    bool space = text[stops[k].first] == ' ';
    // Spaces at a break hang past the edge instead of starting the next line.
    if (!space && k > start && stops[k + 1].second - stops[start].second > max_width + 0.01f) {
      start = after_space > start ? after_space : k;
      starts.push_back(start);
    }
    if (space) after_space = k + 1;
  }
  return starts;
}

uint64_t column_at(const RowLayout& layout, float x, float y, bool char_under_pointer) {
  if (layout.lines.empty()) return 1;
  auto index = static_cast<size_t>(std::floor(std::max(y - layout.origin.y, 0.0f) / layout.line_height));
  const auto& bounds = layout.lines[std::min(index, layout.lines.size() - 1)].boundaries;
  float px = x - layout.origin.x;
  if (char_under_pointer) {
    if (px < 0 || px >= bounds.back().second) return bounds.back().first + 1;
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
      if (bounds[i + 1].second > px) return bounds[i].first + 1;
    }
    return bounds.back().first + 1;
  }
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

ui::LayoutId EditorRow::request_layout(ui::Window& window, ui::App&) {
  const ui::TextStyle& style = window.text_style();
  line_height_ = style.resolved_line_height();
  font_ = style.font();
  runs_ = resolve_runs(styled_, style, text_.size());
  shaped_ = window.text_system().shape_line(text_, style.font_size, runs_);
  stops_ = shaped_->caret_stops();
  return window.layout().add_leaf({}, [this](std::optional<float> w, std::optional<float>, float available_width) {
    return measure(w, available_width);
  });
}

ui::Size EditorRow::measure(std::optional<float> width, float available_width) const {
  if (!shaped_) fatal("measurement has not been performed");
  float w = width.value_or(std::isfinite(available_width) ? available_width : shaped_->width);
  return {w, static_cast<float>(line_starts_for(w).size()) * line_height_};
}

std::vector<uint64_t> EditorRow::line_starts_for(float width) const {
  if (!wrap_) return {0};
  return wrap_points(stops_, text_, std::max(width, 1.0f));
}

void EditorRow::prepaint(ui::Bounds bounds, ui::Window& window, ui::App&) {
  if (!shaped_) fatal("measurement has not been performed");
  starts_ = line_starts_for(bounds.size.width);
  // Filled in place: listeners hold this handle from before the frame was laid out.
  RowLayout& layout = *layout_;
  layout.origin = bounds.origin;
  layout.line_height = line_height_;
  layout.lines.clear();
  for (size_t i = 0; i < starts_.size(); ++i) {
    uint64_t first = starts_[i];
    uint64_t end = i + 1 < starts_.size() ? starts_[i + 1] : stops_.size() - 1;
    VisualLine line;
    line.boundaries.reserve(end - first + 1);
    for (uint64_t k = first; k <= end; ++k) line.boundaries.emplace_back(k, stops_[k].second - stops_[first].second);
    layout.lines.push_back(std::move(line));
  }
  if (blame_) {
    float last_top = bounds.top() + static_cast<float>(layout.lines.size() - 1) * line_height_;
    float last_width = layout.lines.back().boundaries.back().second;
    BlameAnchor anchor{bounds.left() + last_width, bounds.right(), last_top, line_height_, font_};
    placed_blame_ = inline_blame_details(*blame_, blame_line_, anchor, window);
  }
}

void EditorRow::paint(ui::Bounds bounds, ui::Window& window, ui::App&) {
  if (starts_.empty()) fatal("prepaint has not been performed");
  for (size_t i = 0; i < starts_.size(); ++i) {
    paint_line(i, {bounds.left(), bounds.top() + static_cast<float>(i) * line_height_}, window);
  }
  paint_marks(bounds.origin, window);
  if (placed_blame_) paint_inline_blame(*placed_blame_, window);
}

// Visual line and x of the caret before `char_index`.
std::pair<size_t, float> EditorRow::locate(uint64_t char_index) const {
  const auto& lines = layout_->lines;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& b = lines[i].boundaries;
    if (char_index < b.back().first || i + 1 == lines.size()) {
      uint64_t at = std::clamp(char_index, b.front().first, b.back().first) - b.front().first;
      return {i, b[at].second};
    }
  }
  return {0, 0};
}

void EditorRow::paint_line(size_t index, ui::Point origin, ui::Window& window) const {
  const ui::ShapedLine& s = *shaped_;
  uint64_t first = starts_[index];
  uint64_t end = index + 1 < starts_.size() ? starts_[index + 1] : stops_.size() - 1;
  size_t byte_begin = stops_[first].first, byte_end = stops_[end].first;
  float x_start = stops_[first].second;

  size_t run_begin = 0;
  for (const ui::TextRun& r : runs_) {
    size_t b = std::max(run_begin, byte_begin), e = std::min(run_begin + r.len, byte_end);
    if (r.background && b < e) {
      float x0 = x_of_byte(stops_, b) - x_start, x1 = x_of_byte(stops_, e) - x_start;
      window.paint_quad({{{origin.x + x0, origin.y}, {x1 - x0, line_height_}}, {}, ui::Fill{*r.background}, {}, {}, {}});
    }
    run_begin += r.len;
  }

  float baseline = origin.y + (line_height_ - (s.ascent + s.descent)) / 2 + s.ascent;
  paint_shaped_line(s, runs_, {byte_begin, byte_end, x_start}, {origin.x, baseline}, window);
  float width = stops_[end].second - x_start;
  window.record_text(text_.substr(byte_begin, byte_end - byte_begin), {origin, {width, line_height_}});
}

void EditorRow::paint_marks(ui::Point origin, ui::Window& window) const {
  for (const RowUnderline& u : underlines_) {
    auto [line, x0] = locate(u.start);
    auto [end_line, x1] = locate(u.end);
    if (end_line != line) x1 = layout_->lines[line].boundaries.back().second;
    float y = origin.y + static_cast<float>(line) * line_height_ + kUnderlineTop + kUnderlineThickness / 2;
    window.paint_underline({{origin.x + x0, y}, std::max(x1 - x0, kUnderlineMinWidth), kUnderlineThickness,
                            u.color, false, {}});
  }
  for (const RowCaret& c : carets_) {
    auto [line, x] = locate(c.column > 0 ? c.column - 1 : 0);
    float top = origin.y + static_cast<float>(line) * line_height_ + kCaretTop;
    window.paint_quad({{{origin.x + x, top}, {kCaretWidth, kCaretHeight}}, {}, ui::Fill{c.color}, {}, {}, {}});
  }
}

}  // namespace vyr
