/*
 * Turns a CodePaneInput snapshot into the element tree of the editing area. render_code_pane makes
 * one code_row per snapshot line, and each row pairs a fixed-width gutter with the EditorRow built
 * by row_text. Row text is layered in order: highlight runs, selection backgrounds, the
 * folded-block label, then carets, underlines and blame. Line numbering is mixed: CodeLine::line,
 * the folds and the diagnostic lookup are 0-based, while cursors, marks, blame and row ids are
 * 1-based.
 */
#include "code_view/code_view.hpp"

#include <algorithm>
#include <string>

#include "app_root/app_root.hpp"
#include "chrome/blame_text.hpp"
#include "code_view/highlight_color.hpp"
#include "code_view/row_listeners.hpp"
#include "editor_row/editor_row.hpp"
#include "editor_row/row_text.hpp"
#include "minimap/minimap.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "ui/color.hpp"

namespace vyr {
namespace {

constexpr float kRowHeight = 18.0f;
constexpr float kGutterWidth = 44.0f;  // the change mark starts here
constexpr float kNumberLeft = 2.0f;    // after the age strip
// Together with kNumberLeft this gives 2 + 42 = 44, so the number box ends exactly where the
// change mark begins; change the three widths together.
constexpr float kNumberWidth = 42.0f;
constexpr float kMarkWidth = 3.0f;
constexpr float kTextGap = 10.0f;  // the text starts 57 px into the row
constexpr float kTextPaddingRight = 18.0f;
constexpr float kFooterHeight = 20.0f;
constexpr uint32_t kAgeStripRgb = 0xB85C00;

ui::Hsla age_strip_color(const std::string& age) {
  uint32_t alpha = age == "3 weeks ago" ? 0x47 : age == "2 months ago" ? 0x24 : 0x0F;
  // The shift frees the low byte for alpha: 0xB85C00 with alpha 0x47 becomes 0xB85C0047.
  return hsla_from_rgba(kAgeStripRgb << 8 | alpha);
}

// Expects the 1-based number, as line_marks is keyed that way; a line without a mark gets a
// default-constructed colour.
ui::Hsla mark_color(const CodePaneInput& in, uint64_t line_number) {
  auto it = in.line_marks.find(line_number);
  if (it == in.line_marks.end()) return {};
  switch (it->second) {
    case LineMark::Added:
      return theme::color_green();
    case LineMark::Modified:
      return theme::color_yellow();
    case LineMark::Deleted:
      return theme::color_red();
  }
  return {};
}

ui::Hsla severity_color(DiagnosticSeverity severity) {
  switch (severity) {
    case DiagnosticSeverity::Error:
      return theme::color_red();
    case DiagnosticSeverity::Warning:
      return theme::color_yellow();
    case DiagnosticSeverity::Information:
      return theme::color_blue();
    case DiagnosticSeverity::Hint:
      return theme::color_muted();
  }
  // Reached only by a value outside the enumerators, which is then drawn like an error.
  return theme::color_red();
}

RowBlame row_blame(const BlameLine& b) {
  return {format_blame_details(b), b.commit.short_id, b.commit.author, b.commit.relative_age, b.commit.summary};
}

// The fold marker takes its press for itself: the row under it keeps the cursor where it is.
ui::Div fold_marker(const CodePaneInput& in, uint64_t line, const std::weak_ptr<AppRoot>& root) {
  ui::Div fold = ui::div();
  fold.absolute()
      .left(2)
      .top(0)
      .w(12)
      .h(kRowHeight)
      .padding_top(2)
      .text_size(11)
      .line_height(14)
      .text_color(theme::color_muted())
      .child(in.folded_lines.contains(line) ? "▸" : "▾");
  fold.on_mouse_down(ui::MouseButton::Primary, [root, line](const ui::MouseDownEvent&, ui::Window& window, ui::App&) {
    window.stop_propagation();
    // The handler holds a weak pointer, so a press that arrives after the root is gone does
    // nothing and the element tree does not keep the root alive.
    if (auto self = root.lock()) self->press_fold_marker(line);
  });
  return fold;
}

ui::Div gutter(const CodePaneInput& in, const CodeLine& line, bool cursor_row, const std::weak_ptr<AppRoot>& root) {
  uint64_t number = line.line + 1;
  const BlameLine* blame = blame_for_line(in.blame_lines, number);
  ui::Div strip = ui::div();
  strip.absolute().left(0).top(0).bottom(0).w(2).bg(blame ? age_strip_color(blame->commit.relative_age) : ui::Hsla{});
  ui::Div digits = ui::div();
  digits.absolute()
      .left(kNumberLeft)
      .top(0)
      .w(kNumberWidth)
      .h(kRowHeight)
      .flex_row()
      .justify_end()
      .padding_top(3)
      .padding_right(8)
      .text_size(10.5f)
      .line_height(12)
      .text_color(cursor_row ? theme::color_accent() : theme::color_subtle())
      .child(std::to_string(number));
  // Pinned to top and bottom, like the age strip, so it spans the full height of a soft-wrapped
  // row, while the number box stays one row high.
  ui::Div mark = ui::div();
  mark.absolute().left(kGutterWidth).top(0).bottom(0).w(kMarkWidth).bg(mark_color(in, number));

  ui::Div g = ui::div();
  g.relative().flex_none().w(kGutterWidth + kMarkWidth).bg(cursor_row ? theme::color_hover() : theme::color_surface());
  g.child(std::move(strip)).child(std::move(digits));
  if (in.fold_ranges.contains(line.line)) g.child(fold_marker(in, line.line, root));
  g.child(std::move(mark));
  return g;
}

// The line's text with its colours, selections and the folded-block label.
EditorRow row_text(const CodePaneInput& in, const CodeLine& line) {
  std::vector<ui::StyledRun> runs = segment_runs(line.segments);
  // Selections are char offsets in the whole buffer; start_char lets them be turned into byte
  // spans within this line's text.
  std::vector<ByteSpan> selected = line_selection_byte_ranges(in.selections, line.start_char, line.text);
  // Applied before the fold label is appended, so the label never takes a selection background.
  runs = code_row_runs(runs, selected, theme::color_selection());
  std::string text = line.text;
  // A folded line whose range went away (an edit removed the block) is no longer folded.
  auto fold = in.fold_ranges.find(line.line);
  if (in.folded_lines.contains(line.line) && fold != in.fold_ranges.end()) {
    // Counts the lines below the fold's start: a fold from 10 to 14 reads "4 lines". An end before
    // the start gives 0, where the unsigned subtraction would wrap to a huge number.
    uint64_t hidden = fold->second < line.line ? 0 : fold->second - line.line;
    std::string label = "  ⋯ " + std::to_string(hidden) + " lines";
    // The run length is in bytes, not characters: the ellipsis sign alone takes three in UTF-8.
    // Run and text must grow by the same amount, or the runs no longer cover the text.
    runs.push_back({label.size(), theme::color_muted(), std::nullopt, std::nullopt, std::nullopt});
    text += label;
  }
  EditorRow row(std::move(text), std::move(runs), in.soft_wrap);
  // The line cap keeps one very long wrapped line from growing far past the pane: 40 visible rows
  // allow 42 lines. The snapshot may carry only the start of a line, so a whole-line char count
  // above that of the text means it was cut.
  row.max_lines(in.visible_row_count + 2).truncated(line.chars > char_count(line.text));

  uint64_t number = line.line + 1;
  std::vector<RowCaret> carets;
  if (number == in.cursor_line) carets.push_back({in.cursor_column, theme::color_accent()});
  for (uint64_t column : line_cursor_columns(in.extra_cursors, number, line.chars)) {
    carets.push_back({column, theme::color_blue()});
  }
  std::vector<RowUnderline> underlines;
  for (const LineDiagnostic& d : line_diagnostic_ranges(in.diagnostics, line.line)) {
    // Diagnostic columns arrive in UTF-16 units, where a character beyond U+FFFF counts as two, so
    // both ends are converted against this line's text before drawing.
    underlines.push_back({utf16_to_char_index(line.text, d.start), utf16_to_char_index(line.text, d.end),
                          severity_color(d.severity)});
  }
  row.carets(std::move(carets)).underlines(std::move(underlines));
  if (const BlameLine* blame = blame_for_line(in.blame_lines, number)) row.inline_blame(row_blame(*blame), number);
  return row;
}

ui::Div code_row(const CodePaneInput& in, const CodeLine& line, const std::weak_ptr<AppRoot>& root) {
  bool cursor_row = line.line + 1 == in.cursor_line;
  EditorRow editor_row = row_text(in, line);
  read_more_when_short(root, editor_row);
  // Taken before editor_row is moved into the text element below; the listeners attached later
  // share this layout with the drawn row.
  std::shared_ptr<const RowLayout> layout = editor_row.layout();
  ui::Div text = ui::div();
  text.basis(0).grow().min_w(0).padding_left(kTextGap).padding_right(kTextPaddingRight).child(std::move(editor_row));
  ui::Div row = ui::div();
  row.id(ui::ElementId("coderow", line.line + 1))
      .flex_row()
      .flex_none()
      .w_full()
      .bg(cursor_row ? theme::color_hover() : theme::color_background())
      .child(gutter(in, line, cursor_row, root))
      .child(std::move(text));
  attach_row_listeners(root, row, line.line + 1, std::move(layout));
  // With soft wrap the row may grow beyond 18 px to hold its wrapped lines; without it the height
  // is fixed.
  if (in.soft_wrap) {
    row.min_h(kRowHeight);
  } else {
    row.h(kRowHeight);
  }
  return row;
}

ui::Div footer(const CodePaneInput& in) {
  ui::Div f = ui::div();
  f.id("code-footer")
      .flex_none()
      .h(kFooterHeight)
      .flex_row()
      .items_center()
      .padding_left(kGutterWidth + kMarkWidth + kTextGap)
      .bg(theme::color_background())
      .text_size(11)
      .text_color(theme::color_muted())
      .child("lines " + std::to_string(in.first_visible_row + 1) + "-" + std::to_string(in.last_shown_row) + " of " +
             std::to_string(in.total_display_rows));
  return f;
}

}  // namespace

ui::Div render_code_pane(const CodePaneInput& in, std::weak_ptr<AppRoot> root) {
  ui::Div rows = ui::div();
  // The negative margin provides scrolling by part of a row: at an offset of 40 px with first row
  // 2, the remainder is 40 - 36 = 4, so the rows move up 4 px and the clipping parent hides that
  // strip.
  rows.flex_col().flex_none().w_full().margin_top(-in.scroll_remainder);
  for (const CodeLine& line : in.lines) rows.child(code_row(in, line, root));

  ui::Div body = ui::div();
  body.id("code-body")
      .flex_col()
      .basis(0)
      .grow()
      .min_w(0)
      .h_full()
      .overflow_hidden()
      .bg(theme::color_background())
      .font_family(theme::kUiFontFamily)
      .text_size(kCodeTextSize)
      .line_height(kRowHeight);
  body.child(ui::div().basis(0).grow().min_h(0).overflow_hidden().flex_col().child(std::move(rows)));
  // Left out when all display rows fit in the pane.
  if (in.total_display_rows > in.visible_row_count) body.child(footer(in));

  ui::Div pane = ui::div();
  pane.id("code-pane").flex_row().grow().min_w(0).h_full().overflow_hidden().child(std::move(body));
  if (in.show_minimap) {
    pane.child(render_minimap({in.minimap_samples, in.minimap_step, in.line_count, in.first_visible_line,
                               in.scroll_remainder, in.visible_row_count, in.cursor_line},
                              root));
  }
  // root is moved away here, so this must stay its last use; the rows and the minimap above take
  // it first.
  return std::move(attach_wheel_listener(std::move(root), pane));
}

}  // namespace vyr
