/*
 * Builds the branch picker's card and acts on its keys. `row` is a position in what
 * filter_branches returns for the current query, and that list holds indices into root.branches,
 * so a row has to be mapped through it before a branch can be named, previewed or switched to.
 * row_count, confirm and render each run the filter again rather than share a stored result.
 * render hands the filtered indices to branch_list for the left column and the selected index to
 * render_branch_preview for the right one.
 */
#include "overlays/branch_picker_overlay.hpp"

#include <algorithm>
#include <variant>

#include "app_root/app_root.hpp"
#include "git/branches.hpp"
#include "overlays/branch_preview_panel.hpp"
#include "overlays/overlay_frame.hpp"
#include "theme/palette.hpp"

namespace vyr {
namespace {

// " ↑{ahead} ↓{behind}", leaving out a zero side; nothing before the counts arrive.
std::string counts_text(const AppRoot& root, const Branch& branch) {
  // The counts are keyed by the full ref, not by the index or short name. A branch with both sides
  // zero gives the same empty string as one with no entry, and branch_row then adds no label:
  // ahead 2 and behind 0 gives " ↑2".
  auto found = root.branch_preview.branch_counts.find(full_branch_ref(branch));
  if (found == root.branch_preview.branch_counts.end()) return {};
  std::string text;
  if (found->second.ahead != 0) text += " ↑" + std::to_string(found->second.ahead);
  if (found->second.behind != 0) text += " ↓" + std::to_string(found->second.behind);
  return text;
}

constexpr float kHeadingHeight = 24;
constexpr float kRowHeight = 26;

ui::AnyElement group_heading(std::string text) {
  ui::Div heading = ui::div();
  heading.flex_none()
      .flex_row()
      .items_end()
      .h(kHeadingHeight)
      .padding_x(14)
      .padding_bottom(4)
      .text_size(10)
      .text_color(theme::color_muted());
  heading.child(std::move(text));
  return ui::into_any(std::move(heading));
}

ui::Div branch_row(AppRoot& root, uint64_t branch_index, bool selected) {
  const Branch& branch = root.branches[branch_index];
  ui::Div name = ui::div();
  name.grow(1).shrink(1).min_w(0).overflow_hidden().text_ellipsis().child(branch.name);
  // The handler runs long after this call, so it keeps the branch's index by value, not the
  // reference taken above.
  ui::Div r = list_row(ui::ElementId("branch", branch_index), selected, kRowHeight,
                       on_root(root, [branch_index](AppRoot& self) { self.press_branch_row(branch_index); }));
  r.gap(6).child(small_text(branch.current ? "●" : " ", 10, theme::color_accent())).child(std::move(name));
  if (std::string counts = counts_text(root, branch); !counts.empty())
    r.child(small_text(std::move(counts), 10.5, theme::color_muted()));
  return r;
}

// The rows under "LOCAL" and "REMOTE" headings, a heading wherever the group changes.
ListBody branch_list(AppRoot& root, const std::vector<uint64_t>& rows, uint64_t selected_row) {
  // Each shown line is a heading (its text) or a branch (its index into `branches`).
  using Line = std::variant<std::string, uint64_t>;
  std::vector<Line> lines;
  ListBody body{.rows = {}, .selected = std::nullopt, .right_text = std::to_string(rows.size()) + " branches"};
  for (size_t i = 0; i < rows.size(); ++i) {
    const bool remote = root.branches[rows[i]].remote;
    // Only the previous row is compared, so the filter has to return local and remote branches in
    // unbroken runs. An order of local, remote, local would draw three headings.
    if (i == 0 || root.branches[rows[i - 1]].remote != remote) {
      lines.emplace_back(std::string(remote ? "REMOTE" : "LOCAL"));
      // `tops` holds running offsets, one more than there are lines, and back() is read before
      // anything is pushed here, so a default `rows` must already hold its first top. Starting
      // from 0, a heading and two branches give 0, 24, 50, 76.
      body.rows.tops.push_back(body.rows.tops.back() + kHeadingHeight);
    }
    if (i == selected_row) body.selected = lines.size();
    lines.emplace_back(rows[i]);
    body.rows.tops.push_back(body.rows.tops.back() + kRowHeight);
  }
  const std::optional<uint64_t> selected_branch =
      selected_row < rows.size() ? std::optional(rows[selected_row]) : std::nullopt;
  // `i` is a line index, not a row. The closure owns the lines and the selected branch because it
  // is called after this function's locals are gone. An empty selected_branch equals no index, so
  // no row is then highlighted.
  body.rows.build = [&root, lines = std::move(lines), selected_branch](size_t i) {
    if (const auto* heading = std::get_if<std::string>(&lines[i])) return group_heading(*heading);
    const uint64_t branch = std::get<uint64_t>(lines[i]);
    return ui::into_any(branch_row(root, branch, branch == selected_branch));
  };
  return body;
}

}  // namespace

uint64_t BranchPickerOverlay::row_count(const AppRoot& root) const { return root.filter_branches().size(); }

void BranchPickerOverlay::confirm(AppRoot& root) {
  const auto rows = root.filter_branches();
  // A query that matches nothing leaves even row 0 past the end, and Enter then does nothing.
  if (row < rows.size()) root.switch_branch(rows[row]);
}

void BranchPickerOverlay::after_query_edit(AppRoot& root) { root.preview_selected_branch(); }

ui::AnyElement BranchPickerOverlay::render(AppRoot& root, const OverlayCanvas& canvas) const {
  // 78% of the window, within bounds: a 1000-wide window gives 780, a 600-wide one 560 and a
  // 1600-wide one 1200.
  const float width = std::clamp(0.78f * canvas.window.viewport_size().width, 560.0f, 1200.0f);
  const auto rows = root.filter_branches();
  const std::optional<uint64_t> selected = row < rows.size() ? std::optional(rows[row]) : std::nullopt;
  ListBody body = branch_list(root, rows, row);
  std::string right = std::move(body.right_text);

  // The list's edge runs down the whole card, however few branches it holds.
  ui::Div list = ui::div();
  list.id("branch-list")
      .w(ui::pct(38))
      .flex_none()
      .border_right(0.5)
      .border_color(theme::color_border_subtle())
      .child(results_list(root, canvas, body));
  ui::Div columns = ui::div();
  columns.flex_row()
      .child(std::move(list))
      .child(render_branch_preview(root, std::max(canvas.height - 115, 0.0f), selected));
  const bool focus = root.branch_preview.preview_focus;
  return framed_card(
      root, canvas,
      {"⎇", width, "click branch to preview · Switch to change",
       focus ? "↑↓ files  ← list  ↵ switch  " + full_diff_key_hint() + " full diff  esc list"
             : "↵ switch  → preview  " + full_diff_key_hint() + " full diff  esc close"},
      std::move(right), std::move(columns));
}

}  // namespace vyr
