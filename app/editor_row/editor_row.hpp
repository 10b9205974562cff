#pragma once

// The text element of one editor line: shapes it, wraps it when asked, paints the runs with
// their backgrounds, diagnostics underlines and carets, and maps a point back to a column.
// Rows never scroll sideways and a wrapped row always shows from its first visual line, so what
// is drawn is a prefix of the line: the row shapes and wraps only that far (the width and a
// little more, or `max_lines` visual lines), whatever the length of its text.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor_row/inline_blame.hpp"
#include "editor_row/row_shaping.hpp"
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
// breaking after the last space or tab before the overflow, else between chars. Fed one char at
// a time, so a row wraps only as many chars as it shows.
class LineWrap {
 public:
  explicit LineWrap(float max_width) : max_width_(max_width) {}
  // The next char to place.
  uint64_t next() const { return next_; }
  // Places char next(); `stops` holds its boundaries next() and next() + 1.
  void feed(const std::vector<std::pair<size_t, float>>& stops, std::string_view text);
  // Each line's first char.
  const std::vector<uint64_t>& starts() const { return starts_; }

 private:
  float max_width_;
  uint64_t next_ = 0;
  uint64_t start_ = 0;
  uint64_t after_space_ = 0;  // first char after the last space of the current line; 0 while none
  std::vector<uint64_t> starts_{0};
};

// Every line's first char for the whole text.
std::vector<uint64_t> wrap_points(const std::vector<std::pair<size_t, float>>& stops, std::string_view text,
                                  float max_width);

// How many chars of a line the rows of a pane `width` px wide showing `visible_rows` rows draw
// when no char is narrower than `char_width` (the code font's cell): views read no more of a
// line. Narrower chars, or spaces hanging past the edge at a break, fit more: a row whose text
// runs out before it is filled says so (`on_short`), and its view reads further.
uint64_t drawn_line_chars(float width, uint64_t visible_rows, bool soft_wrap, float char_width);

class EditorRow final : public ui::Element {
 public:
  EditorRow(std::string text, std::vector<ui::StyledRun> runs, bool wrap);

  // Wrapped rows draw at most this many visual lines (the rest lies below the pane).
  EditorRow& max_lines(size_t lines);
  // The text is the start of a longer line: its end is not the line's end.
  EditorRow& truncated(bool truncated);
  // Called at prepaint when the text, truncated, ended before the row was filled: more of the
  // line would show than its view read.
  EditorRow& on_short(std::function<void(ui::Window&)> handler);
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
  // The visual lines at `width`: each one's first char, and the end of the last one drawn.
  struct Wrapped {
    float width = -1;
    std::vector<uint64_t> starts;
    uint64_t end = 0;
    bool filled = false;  // the text reaches past what is drawn
  };

  ui::Size measure(std::optional<float> width, float available_width);
  const Wrapped& wrap_at(float width);
  void paint_line(size_t index, ui::Point origin, ui::Window& window) const;
  void paint_marks(ui::Point origin, ui::Window& window) const;
  std::optional<std::pair<size_t, float>> locate(uint64_t char_index) const;

  std::string text_;
  std::vector<ui::StyledRun> styled_;
  bool wrap_;
  size_t max_lines_ = std::numeric_limits<size_t>::max();
  bool truncated_ = false;
  std::function<void(ui::Window&)> on_short_;
  std::vector<RowCaret> carets_;
  std::vector<RowUnderline> underlines_;
  std::optional<RowBlame> blame_;
  uint64_t blame_line_ = 0;
  std::optional<PlacedBlame> placed_blame_;
  ui::FontDesc font_;
  float line_height_ = 18;
  std::vector<ui::TextRun> runs_;
  std::vector<size_t> run_starts_;  // byte where each run starts
  std::optional<RowShaping> shaping_;
  Wrapped wrapped_;
  bool prepainted_ = false;
  bool shows_end_ = false;  // the drawn text reaches the end of the line
  std::shared_ptr<RowLayout> layout_ = std::make_shared<RowLayout>();
};

}  // namespace vyr
