#pragma once

// The text element of one editor line: shapes it, wraps it when asked, paints the runs with
// their backgrounds, diagnostics underlines and carets, and maps a point back to a column.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor_row/inline_blame.hpp"
#include "ui/element.hpp"
#include "ui/text/text_system.hpp"
#include "ui/text_element.hpp"

namespace vyr {

struct RowCaret {
  uint64_t column = 1;  // 1-based; sits before char column - 1
  ui::Hsla color;
};

struct RowUnderline {
  uint64_t start = 0;  // char indexes [start, end)
  uint64_t end = 0;
  ui::Hsla color;
};

// One wrapped piece of the row: its char boundaries as (char index, x from the line's origin).
struct VisualLine {
  std::vector<std::pair<uint64_t, float>> boundaries;
};

// What a laid-out row keeps for hit tests after its frame.
struct RowLayout {
  ui::Point origin;
  float line_height = 18;
  std::vector<VisualLine> lines;
};

// 1-based column under (x, y). With `char_under_pointer` the char the point is on (past the
// end: after the last char); otherwise the nearest char boundary.
uint64_t column_at(const RowLayout& layout, float x, float y, bool char_under_pointer);

// Greedy wrap of caret stops (x per char boundary) into lines no wider than `max_width`,
// breaking after the last space before the overflow, else between chars. Returns each line's first char.
std::vector<uint64_t> wrap_points(const std::vector<std::pair<size_t, float>>& stops, std::string_view text,
                                  float max_width);

class EditorRow final : public ui::Element {
 public:
  EditorRow(std::string text, std::vector<ui::StyledRun> runs, bool wrap);

  EditorRow& carets(std::vector<RowCaret> carets);
  EditorRow& underlines(std::vector<RowUnderline> underlines);
  // Blame of 1-based `line` shown after the end of the last visual line, as far as the room allows.
  EditorRow& inline_blame(RowBlame blame, uint64_t line);

  // Filled at prepaint; stays valid for listeners after the frame.
  std::shared_ptr<const RowLayout> layout() const { return layout_; }

  ui::LayoutId request_layout(ui::Window& window, ui::App& app) override;
  void prepaint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;
  void paint(ui::Bounds bounds, ui::Window& window, ui::App& app) override;

 private:
  ui::Size measure(std::optional<float> width, float available_width) const;
  std::vector<uint64_t> line_starts_for(float width) const;
  void paint_line(size_t index, ui::Point origin, ui::Window& window) const;
  void paint_marks(ui::Point origin, ui::Window& window) const;
  std::pair<size_t, float> locate(uint64_t char_index) const;

  std::string text_;
  std::vector<ui::StyledRun> styled_;
  bool wrap_;
  std::vector<RowCaret> carets_;
  std::vector<RowUnderline> underlines_;
  std::optional<RowBlame> blame_;
  uint64_t blame_line_ = 0;
  std::optional<PlacedBlame> placed_blame_;
  ui::FontDesc font_;
  float line_height_ = 18;
  std::vector<ui::TextRun> runs_;
  std::shared_ptr<const ui::ShapedLine> shaped_;
  std::vector<std::pair<size_t, float>> stops_;  // per char boundary: byte index, x
  std::vector<uint64_t> starts_;                 // first char of every visual line
  std::shared_ptr<RowLayout> layout_ = std::make_shared<RowLayout>();
};

}  // namespace vyr
