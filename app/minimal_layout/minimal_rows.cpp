/*
 * Turns the visible buffer lines into rows of text with a number and a change bullet in a left
 * gutter. minimal_text_area walks on from the first visible line, jumps over closed folds and has
 * minimal_row build each row, whose text, colours, selection and caret come from line_text. Buffer
 * lines count from 0 here, whereas the cursor line, the line marks and the row ids count from 1,
 * so `line + 1` marks each crossing.
 */
#include "minimal_layout/minimal_rows.hpp"

#include <algorithm>
#include <cmath>

#include "code_view/highlight_color.hpp"
#include "code_view/row_listeners.hpp"
#include "code_view/row_source.hpp"
#include "editor_row/editor_row.hpp"
#include "editor_row/row_text.hpp"
#include "theme/palette.hpp"

namespace vyr {
namespace {

// A shown line's colours: from the rows the caller took from the row source, or from the row
// source itself for a line outside them.
StyledRow row_colours(const MinimalInput& input, uint64_t line) {
  // The first test keeps the unsigned subtraction from wrapping for a line above first_line.
  if (line >= input.first_line && line - input.first_line < input.rows.size())
    return input.rows[line - input.first_line];
  // One line is asked for, so front() is its row. Needs a buffer, which minimal_text_area checks
  // before it builds rows.
  return highlight_rows(*input.buffer, line, line + 1, input.line_chars).front();
}

std::optional<LineMark> mark_of(std::span<const std::pair<uint64_t, LineMark>> marks, uint64_t line) {
  auto it = std::ranges::find(marks, line, &std::pair<uint64_t, LineMark>::first);
  return it == marks.end() ? std::nullopt : std::optional(it->second);
}

constexpr float kNumberCell = 32.0f;
constexpr float kNumberPadding = 6.0f;
constexpr float kBulletWidth = 16.0f;

// The number cell: 32 px, wider when the file's largest number needs it, so no digit is cut.
float number_cell(const MinimalInput& input) {
  // A number 40.2 px wide gives 41 + 6 + 1 = 48 px; up to 25 px the 32 px cell is enough.
  return std::max(kNumberCell, std::ceil(input.number_width) + kNumberPadding + 1);
}

// An unmarked line still gets its box, only without text; a mark that is neither Added nor
// Modified is drawn red.
ui::Div change_bullet(std::optional<LineMark> mark, float left) {
  ui::Div bullet = ui::div();
  bullet.absolute().left(left).bottom(0).w(kBulletWidth).padding_top(2).text_size(12);
  if (!mark) return bullet;
  ui::Hsla color = *mark == LineMark::Added      ? theme::color_green()
                   : *mark == LineMark::Modified ? theme::color_accent()
                                                 : theme::color_red();
  return std::move(bullet.text_color(color).child("•"));
}

ui::Div line_number(uint64_t number, bool cursor_line, float width) {
  return std::move(ui::div()
                       .absolute()
                       .left(0)
                       .bottom(0)
                       .w(width)
                       .padding_top(3)
                       .padding_right(kNumberPadding)
                       .flex_row()
                       .justify_end()
                       .text_size(kMinimalNumberSize)
                       .text_color(cursor_line ? theme::color_accent() : theme::color_subtle())
                       .child(std::to_string(number)));
}

EditorRow line_text(const MinimalInput& input, uint64_t line, uint64_t line_start) {
  std::string text = input.buffer->line_text(line, input.line_chars);
  // Compares the whole line's length with the chars really read. This and the selection spans need
  // `text`, so both come before it is moved into the row.
  bool truncated = input.buffer->line_len(line) > char_count(text);
  StyledRow segments = row_colours(input, line);
  std::vector<ByteSpan> selected = line_selection_byte_ranges(input.selections, line_start, text);
  std::vector<ui::StyledRun> runs = code_row_runs(segment_runs(segments), selected, theme::color_selection());
  EditorRow row(std::move(text), std::move(runs), input.soft_wrap);
  // A long wrapped line could fill the pane many times over, so its height is limited to slightly
  // more than the rows that fit.
  row.max_lines(input.row_count + 2).truncated(truncated);
  // Only the main cursor shows here; extra cursors belong to the full layout.
  if (line + 1 == input.cursor_line) row.carets({{input.cursor_column, theme::color_accent()}});
  return row;
}

ui::Div minimal_row(const MinimalInput& input, uint64_t line, const std::weak_ptr<AppRoot>& root) {
  uint64_t number = line + 1;
  ui::Div row = ui::div();
  row.id(ui::ElementId("minrow", number)).relative().flex_none().w_full();
  // A wrapped line may grow beyond one 18 px text line, so it gets only a minimum height; without
  // wrapping each row is exactly 18 px and overflow is hidden.
  if (input.soft_wrap) {
    row.min_h(18);
  } else {
    row.h(18);
  }
  ui::Div text = ui::div();
  float cell = number_cell(input);
  text.padding_left(cell + kBulletWidth).padding_right(10).text_color(theme::color_text());
  if (!input.soft_wrap) text.overflow_hidden();
  EditorRow editor_row = line_text(input, line, input.buffer->line_start(line));
  // Both calls use the editor row or its layout, so they must come before it is moved into `text`.
  read_more_when_short(root, editor_row);
  attach_row_listeners(root, row, number, editor_row.layout());
  text.child(std::move(editor_row));
  return std::move(row.child(std::move(text))
                       .child(line_number(number, number == input.cursor_line, cell))
                       .child(change_bullet(mark_of(input.line_marks, number), cell)));
}

}  // namespace

ui::Div minimal_text_area(const MinimalInput& input, const std::weak_ptr<AppRoot>& root) {
  ui::Div column = ui::div();
  // The negative top shifts the rows up by the part of the first row already scrolled away; the
  // pane around the column clips them.
  column.absolute().top(-input.scroll_remainder).left(0).right(0).flex_col();
  if (input.buffer != nullptr) {
    // At least 1, so that `count - 1` cannot wrap; a first_line past the end falls back to the
    // last line.
    uint64_t count = std::max<uint64_t>(input.buffer->line_count(), 1);
    // One row more than fits, so a partly shown last row is drawn too; closed folds hide lines.
    auto hidden = input.hidden.begin();
    uint64_t shown = 0;
    for (uint64_t line = std::min(input.first_line, count - 1); line < count && shown <= input.row_count; ++line) {
      while (hidden != input.hidden.end() && hidden->last < line) ++hidden;
      if (hidden != input.hidden.end() && hidden->first <= line) {
        line = hidden->last;
        continue;
      }
      column.child(minimal_row(input, line, root));
      ++shown;
    }
  }
  ui::Div pane = ui::div();
  attach_wheel_listener(root, pane);
  return std::move(pane.id("minimal-text")
                       .absolute()
                       .top(52)
                       .right(96)
                       .bottom(36)
                       .left(96)
                       .overflow_hidden()
                       .text_size(kMinimalTextSize)
                       .line_height(18)
                       .text_color(theme::color_text())
                       .child(std::move(column)));
}

}  // namespace vyr
