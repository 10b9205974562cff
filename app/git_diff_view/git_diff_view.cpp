#include "git_diff_view/git_diff_view.hpp"

#include <algorithm>

#include "git/diff_rows.hpp"
#include "git_diff_view/diff_row_colors.hpp"
#include "theme/palette.hpp"

namespace vyr {
namespace {

constexpr float kFileListWidth = 260.0f;
constexpr float kFileListMinWidth = 150.0f;
constexpr float kNumberWidth = 44.0f;

struct StatusLetter {
  const char* letter;
  ui::Hsla color;
};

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

ui::Div file_row(const GitDiffViewInput& input, uint64_t index) {
  const DiffFile& file = input.files[index];
  StatusLetter letter = status_letter(file.status);
  ui::Div row = ui::div();
  row.id(ui::ElementId("git-diff-file", index))
      .flex_row()
      .gap(6)
      .padding_x(10)
      .padding_y(3)
      .bg(index == input.selected ? theme::color_selected() : theme::color_surface())
      .child(colored(letter.letter, letter.color))
      .child(ui::div().grow(1).shrink(1).min_w(0).overflow_hidden().text_ellipsis().child(file.path))
      .child(colored("+" + std::to_string(file.added), theme::color_green()))
      .child(colored("-" + std::to_string(file.removed), theme::color_red()));
  if (input.on_select_file) {
    row.on_click(
        [select = input.on_select_file, index](const ui::ClickEvent&, ui::Window&, ui::App&) { select(index); });
  }
  return row;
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
      .overflow_y_scroll()
      .bg(theme::color_surface())
      .child(ui::div().padding_x(10).padding_y(6).text_size(10).text_color(theme::color_muted()).child("CHANGES"));
  if (input.files.empty()) {
    list.child(ui::div()
                   .padding_x(10)
                   .text_color(theme::color_muted())
                   .child(input.error ? "diff unavailable" : "no changes"));
  }
  for (uint64_t i = 0; i < input.files.size(); ++i) list.child(file_row(input, i));
  return list;
}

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
      .child(colored("← → history", theme::color_muted()))
      .child(ui::div().grow(1))
      .child(layout_toggle(input));
  return std::move(
      ui::div().flex_col().gap(4).padding_x(12).padding_y(6).child(std::move(titles)).child(std::move(controls)));
}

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

ui::Div text_cell(DiffRowKind kind, std::string_view text) {
  return std::move(ui::div().grow(1).shrink(1).min_w(0).overflow_hidden().text_ellipsis().child(
      std::string(diff_row_sign(kind)) + std::string(text)));
}

ui::Div row_line(DiffRowKind kind) {
  DiffRowColors colors = diff_row_colors(kind);
  return std::move(ui::div().flex_row().h(kDiffRowHeight).w_full().bg(colors.background).text_color(colors.text));
}

ui::Div unified_row(const DiffRow& row) {
  ui::Div line = row_line(row.kind);
  if (row.kind == DiffRowKind::Hunk) return std::move(line.padding_x(8).child(row.text));
  return std::move(
      line.child(number_cell(row.old_line)).child(number_cell(row.new_line)).child(text_cell(row.kind, row.text)));
}

ui::Div split_half(const std::optional<DiffHalf>& half) {
  ui::Div cell = half ? row_line(half->kind) : ui::div();
  cell.basis(0).grow(1).shrink(1).min_w(0).h(kDiffRowHeight);
  if (half) cell.child(number_cell(half->line)).child(text_cell(half->kind, half->text));
  return cell;
}

ui::Div split_row(const DiffRow& row) {
  if (row.kind == DiffRowKind::Hunk) return unified_row(row);
  SplitDiffRow halves = split_diff_row(row);
  return std::move(
      ui::div().flex_row().w_full().h(kDiffRowHeight).child(split_half(halves.left)).child(split_half(halves.right)));
}

ui::Div message(std::string text) {
  return std::move(ui::div().padding_x(12).padding_y(8).text_color(theme::color_muted()).child(std::move(text)));
}

ui::Div body(const GitDiffViewInput& input) {
  ui::Div body = ui::div();
  body.id("git-diff-body").flex_col().grow(1).min_h(0).overflow_hidden();
  if (input.error) {
    return std::move(body.child(message("Git diff unavailable: " + *input.error))
                         .child(button("git-diff-retry", "Retry", true, input.on_retry)));
  }
  if (input.selected >= input.files.size()) return body;
  if (input.files[input.selected].binary) return std::move(body.child(message("binary file changed")));
  if (!input.rows || input.rows->empty()) return std::move(body.child(message("no changes in this diff")));
  const std::vector<DiffRow>& rows = *input.rows;
  const uint64_t first = std::min<uint64_t>(input.first_row, rows.size() - 1);
  const uint64_t end = std::min<uint64_t>(first + kDiffRowWindow, rows.size());
  body.text_size(12);
  for (uint64_t i = first; i < end; ++i) body.child(input.split ? split_row(rows[i]) : unified_row(rows[i]));
  if (end < rows.size()) body.child(message(std::to_string(rows.size() - end) + " more diff lines"));
  return body;
}

}  // namespace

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
