/*
 * Draws the preview column from root.branch_preview, which this code reads but does not load.
 * render_branch_preview picks one of loading, error or content for the scrolling body; the content
 * runs from the tip's summary through conflicts and commits to the files and one file's diff.
 * Presses go back to AppRoot by index, for the file to show or the branch to switch to. The only
 * state written here is the kept diff rows, which selected_file_rows ties to the preview they were
 * made from.
 */
#include "overlays/branch_preview_panel.hpp"

#include "app_root/app_root.hpp"
#include "base/utf8.hpp"
#include "git/diff_rows.hpp"
#include "git_diff_view/diff_row_colors.hpp"
#include "overlays/overlay_frame.hpp"
#include "theme/palette.hpp"

namespace vyr {
namespace {

// Upper bound on the diff rows turned into elements on each render; the rest are left to the full
// diff screen.
constexpr size_t kPreviewDiffRows = 150;

// A status without a case of its own is shown as modified.
std::string_view status_letter(FileStatus status) {
  switch (status) {
    case FileStatus::Added:
      return "A";
    case FileStatus::Deleted:
      return "D";
    case FileStatus::Renamed:
      return "R";
    case FileStatus::Copied:
      return "C";
    default:
      return "M";
  }
}

ui::Hsla status_color(FileStatus status) {
  switch (status) {
    case FileStatus::Added:
      return theme::color_green();
    case FileStatus::Deleted:
      return theme::color_red();
    default:
      return theme::color_yellow();
  }
}

// One line of the panel: what does not fit ends in "…" rather than being cut mid-word.
ui::Div line(std::string text, ui::Hsla color, float size = 11.5) {
  // min_w(0) lets the element become narrower than its text inside a flex row; without it a long
  // text would push its neighbours aside instead of ending in an ellipsis.
  ui::Div l = ui::div();
  l.min_w(0).overflow_hidden().text_ellipsis().text_size(size).text_color(color).child(std::move(text));
  return l;
}

ui::Div heading(std::string text) {
  ui::Div h = line(std::move(text), theme::color_muted(), 10);
  h.margin_top(10).margin_bottom(4).font_weight(ui::FontWeight::Medium);
  return h;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += separator;
    joined += part;
  }
  return joined;
}

ui::Div commit_lines(const BranchPreview& preview) {
  ui::Div col = ui::div();
  col.flex_col().child(heading("COMMITS (" + std::to_string(preview.commit_total) + ")"));
  for (const PreviewCommit& c : preview.commits) {
    ui::Div row = ui::div();
    row.text_size(11).text_ellipsis().overflow_hidden().text_color(theme::color_text_secondary());
    row.child(c.short_id + "  " + c.subject + "  · " + c.age);
    col.child(std::move(row));
  }
  // commit_total may exceed the commits carried in the preview. The test also keeps the unsigned
  // subtraction from wrapping: a total of 30 with 20 listed gives "+10 more".
  if (preview.commit_total > preview.commits.size())
    col.child(
        line("+" + std::to_string(preview.commit_total - preview.commits.size()) + " more", theme::color_muted(), 11));
  return col;
}

ui::Div file_row(AppRoot& root, const DiffFile& file, uint64_t index, bool selected) {
  ui::Div path = ui::div();
  // A path is raw bytes and need not be valid UTF-8, so it is converted for display only; the
  // press handler below goes by index.
  path.grow(1).shrink(1).min_w(0).overflow_hidden().text_ellipsis().child(utf8_lossy(file.path));
  ui::Div r = ui::div();
  r.id(ui::ElementId("branch-file", index))
      .flex_row()
      .items_center()
      .gap(8)
      .min_h(22)
      .padding_y(4)
      .padding_x(5)
      .text_size(11.5)
      .text_color(theme::color_text_secondary())
      .bg(selected ? theme::color_selected() : theme::color_background())
      .hover([](ui::StyleRefiner& s) { s.bg(theme::color_hover()); })
      .child(small_text(std::string(status_letter(file.status)), 11, status_color(file.status)))
      .child(std::move(path))
      .child(small_text(
          file.binary ? std::string("binary") : "+" + std::to_string(file.added) + " -" + std::to_string(file.removed),
          10.5, theme::color_muted()));
  on_left_press(r, on_root(root, [index](AppRoot& self) { self.press_preview_file(index); }));
  return r;
}

ui::Div diff_line(const DiffRow& row) {
  const DiffRowColors colors = diff_row_colors(row.kind);
  ui::Div l = ui::div();
  l.h(16).padding_x(6).text_size(11).overflow_hidden().text_ellipsis().bg(colors.background).text_color(colors.text);
  l.child(std::string(diff_row_sign(row.kind)) + row.text);
  return l;
}

// Returns the diff rows of one file, built once and kept between renders. `file` must be below
// files.size(), as it is not checked here; files_part returns early when the selection is out of
// range.
const std::vector<DiffRow>& selected_file_rows(AppRoot& root, const SharedBranchPreview& preview, uint64_t file) {
  BranchPreviewState& state = root.branch_preview;
  // Rows are looked up by file index alone, and file 0 of one branch is not file 0 of another.
  // When a different preview is shown the kept rows must be dropped first, or the old branch's
  // diff would appear under the new branch's file.
  if (state.rows_of != preview) {
    state.rows_of = preview;
    state.preview_rows.forget();
  }
  return state.preview_rows.rows(file, preview->files[file]);
}

ui::Div files_part(AppRoot& root, const SharedBranchPreview& preview) {
  uint64_t added = 0;
  uint64_t removed = 0;
  for (const DiffFile& f : preview->files) {
    added += f.added;
    removed += f.removed;
  }
  ui::Div col = ui::div();
  col.flex_col().child(heading("FILES (" + std::to_string(preview->files.size()) + ")  +" +
                               std::to_string(static_cast<uint32_t>(added)) + " -" +
                               std::to_string(static_cast<uint32_t>(removed))));
  const uint64_t selected = root.branch_preview.preview_file_row;
  for (uint64_t i = 0; i < preview->files.size(); ++i) col.child(file_row(root, preview->files[i], i, i == selected));
  // Covers a preview with no files as well as a selection past the end: the list is shown without
  // a diff.
  if (selected >= preview->files.size()) return col;

  const std::vector<DiffRow>& rows = selected_file_rows(root, preview, selected);
  ui::Div diff = ui::div();
  diff.id("branch-diff").flex_col().margin_top(8).rounded(4).overflow_hidden();
  for (size_t i = 0; i < std::min(rows.size(), kPreviewDiffRows); ++i) diff.child(diff_line(rows[i]));
  col.child(std::move(diff));
  // Two separate cuts lead to this line: the preview arrived truncated, or this file has more rows
  // than are drawn. A file of 400 rows shows 150 and the line; one of exactly 150 in a complete
  // preview shows no line.
  if (preview->truncated || rows.size() > kPreviewDiffRows)
    col.child(line("Diff truncated · " + full_diff_key_hint() + " open full diff", theme::color_muted(), 11).margin_top(4));
  return col;
}

ui::Div preview_content(AppRoot& root, const SharedBranchPreview& preview) {
  ui::Div col = ui::div();
  col.flex_col().gap(2);
  // Ahead and behind are measured against HEAD, so for the current branch they would say nothing
  // and are replaced by a label.
  col.child(preview->is_current
                ? line("Current branch", theme::color_text_secondary())
                : line("↑" + std::to_string(preview->ahead) + " ahead  ↓" + std::to_string(preview->behind) +
                           " behind  ·  " + preview->tip_author + " · " + preview->tip_age,
                       theme::color_text_secondary()));
  if (preview->upstream) col.child(line("Upstream: " + *preview->upstream, theme::color_muted()));
  if (preview->message) col.child(line(*preview->message, theme::color_muted()));
  if (const auto conflicts = root.branch_preview_conflicts(*preview); !conflicts.empty()) {
    // The count comes before the paths because line() cuts at the end: a long list loses its last
    // paths but still tells how many there are.
    ui::Div warn = line("⚠ " + std::to_string(conflicts.size()) + " local edits conflict: " + join(conflicts, ", "),
                        theme::color_yellow());
    warn.id("branch-conflicts").margin_top(6);
    col.child(std::move(warn));
  }
  col.child(commit_lines(*preview)).child(files_part(root, preview));
  return col;
}

ui::Div switch_button(AppRoot& root, uint64_t branch_index) {
  ui::Div button = ui::div();
  button.id("branch-switch")
      .flex_none()
      .padding_y(5)
      .padding_x(14)
      .rounded(4)
      .bg(theme::color_accent())
      .text_color(theme::color_background())
      .text_size(11.5)
      .font_weight(ui::FontWeight::Medium)
      .child("Switch");
  // Calls the same AppRoot method as Enter in the picker, with the branch's index fixed when the
  // button is drawn.
  on_left_press(button, on_root(root, [branch_index](AppRoot& self) { self.switch_branch(branch_index); }));
  return button;
}

}  // namespace

// The picker's footer and the truncation line both take their text from here, so they name the
// same key.
std::string full_diff_key_hint() { return ui::keystroke_hint(ui::Keystroke{"enter", {.platform = true}}); }

ui::Div render_branch_preview(AppRoot& root, float height, std::optional<uint64_t> selected_branch) {
  const BranchPreviewState& state = root.branch_preview;
  ui::Div column = ui::div();
  column.flex_col().grow(1).shrink(1).min_w(0).h(height).padding_y(8).padding_x(12);
  // The branch's name and the Switch button stay at the top while the preview scrolls.
  ui::Div header = ui::div();
  header.flex_row().items_center().gap(8).margin_bottom(6);
  // The name comes from the selected branch, but only once some preview is held; until then the
  // title is blank. The Switch button needs just a selection, so a branch can be switched to while
  // its preview is loading or has failed.
  ui::Div title =
      line(state.shown_preview && selected_branch ? root.branches[*selected_branch].name : "", theme::color_text(), 13);
  title.grow(1).shrink(1).min_w(0).overflow_hidden().text_ellipsis().font_weight(ui::FontWeight::Semibold);
  header.child(std::move(title));
  if (selected_branch) header.child(switch_button(root, *selected_branch));

  ui::Div body = ui::div();
  // min_h(0) lets the body become shorter than its content, which is what makes it scroll inside
  // the column's fixed height instead of growing past it.
  body.id("branch-preview").flex_col().grow(1).min_h(0).overflow_y_scroll();
  // The order matters: loading hides an error or preview still held from before, and an error
  // hides an older preview. With none of the three, or with no branch selected, the body stays
  // empty.
  if (state.preview_loading) {
    body.child(line("Loading preview…", theme::color_muted()));
  } else if (state.preview_error) {
    body.child(line(*state.preview_error, theme::color_red()));
  } else if (state.shown_preview && selected_branch) {
    body.child(preview_content(root, state.shown_preview));
  }
  column.child(std::move(header)).child(std::move(body));
  return column;
}

}  // namespace vyr
