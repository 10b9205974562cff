/*
 * Builds the git diff screen as a tree of elements from one GitDiffViewInput and keeps no state of
 * its own. render_git_diff_view puts the file list beside a header and the body, and the body
 * picks one message or a window of unified or split rows. Input goes back through the callbacks in
 * the struct, and the caller answers by changing its state and building again. The row arithmetic
 * at the end is shared with the caller, so the scroll limit and the drawn rows agree.
 */
#include "git_diff_view/git_diff_view.hpp"

#include <algorithm>
#include <cmath>

#include "base/utf8.hpp"
#include "chrome/row_window.hpp"
#include "git_diff_view/diff_row_colors.hpp"
#include "theme/palette.hpp"

namespace vyr {
namespace {

// The list takes 30% of the width, held between the minimum and this: 400 px gives 150, 700 gives
// 210, 1200 gives 260.
constexpr float kFileListWidth = 260.0f;
constexpr float kFileListMinWidth = 150.0f;
constexpr float kNumberWidth = 44.0f;
constexpr float kFileListHeading = 24.0f;
// Places of body rows the "more diff lines" line takes (its padding and its text).
constexpr uint64_t kMoreLineRows = 2;
// No body column is wide enough to show more of a line; shaping a longer one would only cost.
constexpr size_t kDrawnLineBytes = 512;

struct StatusLetter {
  const char* letter;
  ui::Hsla color;
};

// Folds the statuses into three letters: a copy counts as added, a rename or type change as
// modified, and a conflict shares the red "D" with deletions.
StatusLetter status_letter(FileStatus status) {
  switch (status) {
    case FileStatus::Added:
    case FileStatus::Copied:
      return {"A", theme::color_green()};
    case FileStatus::Modified:
    case FileStatus::Renamed:
    case FileStatus::TypeChanged:
      return {"M", theme::color_yellow()};
    case FileStatus::Deleted:
    case FileStatus::Conflicted:
      return {"D", theme::color_red()};
    case FileStatus::Other:
      break;
  }
  return {"?", theme::color_muted()};
}

ui::Div colored(std::string text, ui::Hsla color) {
  return std::move(ui::div().flex_none().text_color(color).child(std::move(text)));
}

// `index` is the file's place in the whole list, so the element id and the callbacks stay right
// when rows above are not built.
ui::Div file_row(const GitDiffViewInput& input, uint64_t index) {
  const DiffFile& file = input.files[index];
  StatusLetter letter = status_letter(file.status);
  ui::Div row = ui::div();
  // The path alone may shrink and is cut with an ellipsis, which keeps the status letter and the
  // line counts whole.
  row.id(ui::ElementId("git-diff-file", index))
      .flex_row()
      .flex_none()
      .items_center()
      .gap(6)
      .padding_x(10)
      .h(kDiffFileRowHeight)
      .bg(index == input.selected ? theme::color_selected() : theme::color_surface())
      .child(colored(letter.letter, letter.color))
      .child(ui::div().grow(1).shrink(1).min_w(0).overflow_hidden().text_ellipsis().child(utf8_lossy(file.path)))
      .child(colored("+" + std::to_string(file.added), theme::color_green()))
      .child(colored("-" + std::to_string(file.removed), theme::color_red()));
  if (input.on_select_file) {
    // The handler holds its own copy of the callback, since it runs after this build and must not
    // refer to `input`.
    row.on_click([select = input.on_select_file, index](const ui::ClickEvent& e, ui::Window&, ui::App&) {
      if (!e.is_secondary()) select(index);
    });
  }
  if (input.on_file_menu) {
    row.on_mouse_down(ui::MouseButton::Secondary,
                      [menu = input.on_file_menu, index](const ui::MouseDownEvent& e, ui::Window&, ui::App&) {
                        menu(index, e.position);
                      });
  }
  return row;
}

// Builds the file rows in view and puts spacers in place of the others, so the scrolled content
// keeps the height of the full list. Rows must keep the height kDiffFileRowHeight, or the spacers
// would no longer match.
ui::Div file_rows(const GitDiffViewInput& input) {
  ui::Div list = ui::div();
  list.id("git-diff-file-rows").flex_col().grow(1).min_h(0).overflow_y_scroll().track_scroll(input.file_scroll);
  const size_t count = input.files.size();
  const RowWindow rows = rows_in_view(
      input.file_scroll, {.count = count, .row_height = kDiffFileRowHeight, .view_bound = input.window_height});
  // With first = 90 the spacer stands for 90 × 22 = 1980 px.
  if (rows.first > 0) list.child(row_spacer(rows.first, kDiffFileRowHeight));
  for (size_t i = rows.first; i < rows.end; ++i) list.child(file_row(input, i));
  if (rows.end < count) list.child(row_spacer(count - rows.end, kDiffFileRowHeight));
  return list;
}

ui::Div file_list(const GitDiffViewInput& input) {
  ui::Div list = ui::div();
  list.id("git-diff-file-list")
      .flex_col()
      .flex_none()
      .w(ui::pct(30))
      .max_w(kFileListWidth)
      .min_w(kFileListMinWidth)
      .h_full()
      .bg(theme::color_surface())
      .child(ui::div()
                 .flex_none()
                 .h(kFileListHeading)
                 .padding_x(10)
                 .flex_row()
                 .items_center()
                 .text_size(10)
                 .text_color(theme::color_muted())
                 .child("CHANGES"));
  // While loading, the heading stands alone, because "no changes" would claim a result that is not
  // there yet.
  if (input.files.empty() && input.loading) return list;
  if (input.files.empty()) {
    return std::move(list.child(ui::div()
                                    .padding_x(10)
                                    .text_color(theme::color_muted())
                                    .child(input.error ? "diff unavailable" : "no changes")));
  }
  return std::move(list.child(file_rows(input)));
}

// A disabled button is muted and takes neither hover nor click; an empty `action` also leaves it
// inert, though with the enabled text colour.
ui::Div button(ui::ElementId id, std::string label, bool enabled, std::function<void()> action) {
  ui::Div b = ui::div();
  b.id(std::move(id))
      .flex_none()
      .padding_x(8)
      .padding_y(2)
      .text_color(enabled ? theme::color_text() : theme::color_muted());
  if (enabled && action) {
    b.hover([hover = theme::color_hover()](ui::StyleRefiner& s) {
       s.bg(hover);
     }).on_click([action = std::move(action)](const ui::ClickEvent&, ui::Window&, ui::App&) { action(); });
  }
  return std::move(b.child(std::move(label)));
}

// An empty callback must stay empty here: a lambda wrapped around it would look callable to button
// and throw when clicked.
std::function<void()> step(const GitDiffViewInput& input, bool older) {
  if (!input.on_step) return {};
  return [on_step = input.on_step, older] { on_step(older); };
}

ui::Div layout_toggle(const GitDiffViewInput& input) {
  auto option = [&](const char* label, bool active) {
    return std::move(ui::div()
                         .padding_x(6)
                         .bg(active ? theme::color_accent_bg() : theme::color_background())
                         .text_color(active ? theme::color_accent() : theme::color_muted())
                         .child(label));
  };
  ui::Div toggle = ui::div();
  // The click handler is on the pair as a whole, so pressing the half that is already active
  // switches the layout too.
  toggle.id("git-diff-layout-toggle")
      .flex_row()
      .flex_none()
      .child(option("unified", !input.split))
      .child(option("split", input.split));
  if (input.on_toggle_layout) {
    toggle.on_click(
        [toggle_layout = input.on_toggle_layout](const ui::ClickEvent&, ui::Window&, ui::App&) { toggle_layout(); });
  }
  return toggle;
}

// Titles above the controls, so a narrow pane keeps both readable.
ui::Div header(const GitDiffViewInput& input) {
  // Both titles are cut with an ellipsis when the pane is too narrow for them.
  ui::Div titles = ui::div();
  titles.flex_col().min_w(0).child(
      ui::div().overflow_hidden().text_ellipsis().text_color(theme::color_text()).child(input.title));
  if (!input.subtitle.empty()) {
    titles.child(ui::div()
                     .overflow_hidden()
                     .text_ellipsis()
                     .text_size(11)
                     .text_color(theme::color_muted())
                     .child(input.subtitle));
  }
  ui::Div controls = ui::div();
  controls.flex_row()
      .items_center()
      .gap(8)
      .child(button("commit-newer", "‹", input.newer_enabled, step(input, false)))
      .child(button("commit-older", "›", input.older_enabled, step(input, true)))
      // The hint gives way first in a narrow pane, so the layout toggle stays whole.
      .child(ui::div()
                 .grow(1)
                 .shrink(1)
                 .min_w(0)
                 .overflow_hidden()
                 .text_ellipsis()
                 .text_color(theme::color_muted())
                 .child("← → history"))
      .child(layout_toggle(input));
  return std::move(
      ui::div().flex_col().gap(4).padding_x(12).padding_y(6).child(std::move(titles)).child(std::move(controls)));
}

// The cell keeps its width without a number, so the texts of added and removed rows line up with
// those of context rows.
ui::Div number_cell(std::optional<uint64_t> line) {
  return std::move(ui::div()
                       .flex_none()
                       .w(kNumberWidth)
                       .padding_right(6)
                       .flex_row()
                       .justify_end()
                       .text_color(theme::color_muted())
                       .child(line ? std::to_string(*line) : std::string()));
}

// Joins the sign to at most 512 bytes of the text. The cut steps back to the start of a char: if a
// two-byte char fills bytes 511 and 512, byte 512 is a continuation, so 511 bytes are kept. The
// sign comes on top of that limit.
std::string drawn_text(std::string_view sign, std::string_view text) {
  size_t end = std::min(text.size(), kDrawnLineBytes);
  while (end < text.size() && end > 0 && is_utf8_continuation(static_cast<unsigned char>(text[end]))) --end;
  std::string drawn(sign);
  drawn.append(text.substr(0, end));
  return drawn;
}

ui::Div text_cell(DiffRowKind kind, std::string_view text) {
  return std::move(ui::div().grow(1).shrink(1).min_w(0).overflow_hidden().text_ellipsis().child(
      drawn_text(diff_row_sign(kind), text)));
}

// Both ends are included. A default span has side None, which matches none of the sides drawn
// here, so its 0..0 does not light up row 0.
bool is_picked(const DiffRowSpan& picked, uint64_t row, DiffSide side) {
  return picked.side == side && picked.first <= row && row <= picked.last;
}

// Presses and moves over a row (or one half of a split row) pick rows of its column.
void pick_rows_from(ui::Div& cell, const GitDiffViewInput& input, uint64_t row, DiffSide side) {
  // The id goes on the same element as the handlers, so each half of a split row can be found and
  // pressed by itself.
  cell.id(diff_row_id(row, side));
  if (input.on_press_row) {
    cell.on_mouse_down(ui::MouseButton::Primary,
                       [press = input.on_press_row, row, side](const ui::MouseDownEvent&, ui::Window&, ui::App&) {
                         press(row, side);
                       });
  }
  // Moves are passed on whether or not a button is held; the receiver has to know if a drag is
  // under way.
  if (input.on_drag_row) {
    cell.on_mouse_move(
        [drag = input.on_drag_row, row, side](const ui::MouseMoveEvent&, ui::Window&, ui::App&) { drag(row, side); });
  }
}

// The pick highlight replaces the kind's background, while the text keeps the kind's colour.
ui::Div row_line(DiffRowKind kind, bool picked) {
  DiffRowColors colors = diff_row_colors(kind);
  return std::move(ui::div()
                       .flex_row()
                       .h(kDiffRowHeight)
                       .w_full()
                       .bg(picked ? theme::color_accent_bg() : colors.background)
                       .text_color(colors.text));
}

ui::Div unified_row(const GitDiffViewInput& input, uint64_t index) {
  const DiffRow& row = (*input.rows)[index];
  ui::Div line = row_line(row.kind, is_picked(input.picked, index, DiffSide::Unified));
  pick_rows_from(line, input, index, DiffSide::Unified);
  // A hunk header has no line numbers and no sign, so its text starts at the row's left edge.
  if (row.kind == DiffRowKind::Hunk) return std::move(line.padding_x(8).child(drawn_text("", row.text)));
  return std::move(
      line.child(number_cell(row.old_line)).child(number_cell(row.new_line)).child(text_cell(row.kind, row.text)));
}

// Draws one side of a split row. `half` is empty where the other side has a line with no partner,
// as on the old side of an added row. Such a filler keeps its height and its handlers, so a drag
// can pass over it and the highlight runs on without a gap.
ui::Div split_half(const GitDiffViewInput& input, uint64_t index, const std::optional<DiffHalf>& half, DiffSide side) {
  const bool picked = is_picked(input.picked, index, side);
  ui::Div cell = half ? row_line(half->kind, picked) : ui::div();
  if (!half && picked) cell.bg(theme::color_accent_bg());
  // A zero basis with equal growth gives both halves the same width, whatever their texts.
  cell.basis(0).grow(1).shrink(1).min_w(0).h(kDiffRowHeight);
  pick_rows_from(cell, input, index, side);
  if (half) cell.child(number_cell(half->line)).child(text_cell(half->kind, half->text));
  return cell;
}

// A hunk header spans both columns; a press on either half still picks rows of that half's column.
ui::Div split_hunk_row(const GitDiffViewInput& input, uint64_t index) {
  const DiffRow& row = (*input.rows)[index];
  // Each half is an absolutely placed overlay of 50% width, so the header text can run across both
  // without being split.
  auto half = [&](DiffSide side) {
    ui::Div cell = ui::div();
    cell.absolute().top(0).bottom(0).w(ui::pct(50));
    if (side == DiffSide::Old) {
      cell.left(0);
    } else {
      cell.right(0);
    }
    if (is_picked(input.picked, index, side)) cell.bg(theme::color_accent_bg());
    pick_rows_from(cell, input, index, side);
    return cell;
  };
  // Passes false for the pick because each half paints its own highlight. The text is added after
  // the halves, so their backgrounds do not cover it.
  return std::move(row_line(row.kind, false)
                       .padding_x(8)
                       .child(half(DiffSide::Old))
                       .child(half(DiffSide::New))
                       .child(drawn_text("", row.text)));
}

ui::Div split_row(const GitDiffViewInput& input, uint64_t index) {
  const DiffRow& row = (*input.rows)[index];
  if (row.kind == DiffRowKind::Hunk) return split_hunk_row(input, index);
  // For other kinds split_diff_row decides what stands left and right; a missing half is drawn as
  // a filler by split_half.
  SplitDiffRow halves = split_diff_row(row);
  return std::move(ui::div()
                       .flex_row()
                       .w_full()
                       .h(kDiffRowHeight)
                       .child(split_half(input, index, halves.left, DiffSide::Old))
                       .child(split_half(input, index, halves.right, DiffSide::New)));
}

ui::Div message(std::string text) {
  return std::move(ui::div().padding_x(12).padding_y(8).text_color(theme::color_muted()).child(std::move(text)));
}

// The order of the checks matters: loading hides an older error, an error hides the rows, and a
// binary file is reported before its rows are looked at. What is left draws rows from first_row
// on, as many as the laid-out body holds.
ui::Div body(const GitDiffViewInput& input) {
  ui::Div body = ui::div();
  body.id("git-diff-body").flex_col().grow(1).min_h(0).overflow_hidden().track_scroll(input.body_scroll);
  if (input.on_wheel) {
    // The raw delta goes to the caller, which turns it into a new first_row for the next build.
    body.on_scroll_wheel(
        [wheel = input.on_wheel](const ui::ScrollWheelEvent& e, ui::Window&, ui::App&) { wheel(e.delta); });
  }
  if (input.loading) return std::move(body.child(message(*input.loading)));
  if (input.error) {
    // Framed, under the message's first char: it reads as the button it is.
    ui::Div retry = button("git-diff-retry", "Retry", true, input.on_retry);
    retry.self_start()
        .margin_left(12)
        .padding_x(12)
        .padding_y(3)
        .rounded(4)
        .border(0.5)
        .border_color(theme::color_border())
        .bg(theme::color_surface());
    return std::move(body.child(message("Git diff unavailable: " + *input.error)).child(std::move(retry)));
  }
  // Also covers an empty file list, where any index is out of range; the body stays blank and the
  // file list says why.
  if (input.selected >= input.files.size()) return body;
  if (input.files[input.selected].binary) return std::move(body.child(message("binary file changed")));
  if (!input.rows || input.rows->empty()) return std::move(body.child(message("no changes in this diff")));
  const std::vector<DiffRow>& rows = *input.rows;
  // The check for empty rows above keeps size() - 1 from wrapping. The clamp still shows the last
  // row if first_row is left over from a longer diff.
  const uint64_t first = std::min<uint64_t>(input.first_row, rows.size() - 1);
  // The height comes from an earlier layout, so the first build falls back to kDiffRowWindow rows.
  const uint64_t fit = diff_rows_in_body(input.body_scroll.bounds().size.height);
  // For 121 rows, first = 0 and fit = 27, this gives 27. As rows remain, two places go to the
  // counting line: rows 0 to 24 are drawn and it reads "96 more diff lines". At least one row is
  // kept even when fit is 1 or 2.
  uint64_t end = std::min<uint64_t>(first + fit, rows.size());
  // Rows left below: the line that counts them takes the place of the last rows, so it shows.
  if (end < rows.size()) end = first + std::max<uint64_t>(fit - std::min(fit, kMoreLineRows), 1);
  body.text_size(12);
  for (uint64_t i = first; i < end; ++i) body.child(input.split ? split_row(input, i) : unified_row(input, i));
  if (end < rows.size()) {
    ui::Div more = message(std::to_string(rows.size() - end) + " more diff lines");
    body.child(std::move(more.id("git-diff-more")));
  }
  return body;
}

}  // namespace

// A partly visible row does not count: 500 px / 18 is 27.7 and gives 27. A body lower than one row
// still gives 1, so callers can always advance.
uint64_t diff_rows_in_body(float height) {
  if (height <= 0) return kDiffRowWindow;
  return std::max<uint64_t>(static_cast<uint64_t>(std::floor(height / kDiffRowHeight)), 1);
}

// For 120 rows in 500 px, 27 fit and the result is 93: rows 93 to 119 fill the body. A diff that
// fits gives 0 and so cannot scroll. It must use the same fit as body, or the last rows would be
// out of reach.
uint64_t diff_last_first_row(uint64_t rows, float body_height) {
  const uint64_t fit = diff_rows_in_body(body_height);
  return rows > fit ? rows - fit : 0;
}

// The two halves of a split row share an index, so the side goes into the name to keep their ids
// apart.
ui::ElementId diff_row_id(uint64_t row, DiffSide side) {
  switch (side) {
    case DiffSide::Old:
      return {"git-diff-old", row};
    case DiffSide::New:
      return {"git-diff-new", row};
    case DiffSide::Unified:
    case DiffSide::None:
      break;
  }
  return {"git-diff-row", row};
}

// The right pane starts from a zero basis and may shrink, so long diff lines cannot push the file
// list out of its width.
ui::Div render_git_diff_view(const GitDiffViewInput& input) {
  return std::move(ui::div()
                       .id("git-diff-view")
                       .flex_row()
                       .grow(1)
                       .h_full()
                       .min_w(0)
                       .bg(theme::color_background())
                       .child(file_list(input))
                       .child(ui::div()
                                  .flex_col()
                                  .basis(0)
                                  .grow(1)
                                  .shrink(1)
                                  .min_w(0)
                                  .h_full()
                                  .overflow_hidden()
                                  .child(header(input))
                                  .child(body(input))));
}

}  // namespace vyr
