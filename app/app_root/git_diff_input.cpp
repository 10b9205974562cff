// Keys, pointer input and copy of the git diff screen.

#include <algorithm>
#include <cmath>

#include "app_root/app_root.hpp"
#include "app_root/workspace_paths.hpp"
#include "git/libgit2.hpp"

namespace vyr {

void AppRoot::move_diff_file(bool down) {
  // For an empty list last is 0, which keeps the index at 0 in both directions.
  const uint64_t last = diff_files.empty() ? 0 : diff_files.size() - 1;
  const uint64_t index = down ? std::min(diff_file_index + 1, last) : (diff_file_index > 0 ? diff_file_index - 1 : 0);
  // Another file's rows: its scroll and picked rows start afresh, as after a click on its row.
  if (index != diff_file_index) {
    diff_file_index = index;
    diff_first_row = 0;
    diff_scroll_y = 0;
    diff_press = {};
    diff_selection = {};
    keep_diff_file_in_view();
  }
  redraw();
}

// Scrolls by the least distance that shows the whole row. The handle's offset is negative when
// scrolled down, hence the sign changes. With rows 20 high, a view of 100 and no scroll, row 5
// spans 100 to 120, so the target is 20.
void AppRoot::keep_diff_file_in_view() {
  const float height = diff_file_scroll.bounds().size.height;
  // Without a height there is no view to fit the row into.
  if (height <= 0) return;
  const float top = static_cast<float>(diff_file_index) * kDiffFileRowHeight;
  const float shown = -diff_file_scroll.offset().y;
  float target = shown;
  if (top < shown) target = top;
  if (top + kDiffFileRowHeight > shown + height) target = top + kDiffFileRowHeight - height;
  if (target != shown) diff_file_scroll.set_offset({diff_file_scroll.offset().x, -target});
}

void AppRoot::press_diff_row(uint64_t row, DiffSide side) {
  diff_press = {row, side};
  diff_selection = {.anchor = diff_press, .head = diff_press};
  redraw();
}

void AppRoot::drag_over_diff_row(uint64_t row, DiffSide side) {
  // A drag stays on the side where it was pressed; crossing to the other side leaves the selection
  // as it was.
  if (diff_press.side == DiffSide::None || side != diff_press.side) return;
  const DiffPoint head{row, side};
  // The pointer moves many times within one row, and only a change of row is worth a redraw.
  if (diff_selection.anchor.row == diff_press.row && diff_selection.anchor.side == side &&
      diff_selection.head.row == row && diff_selection.head.side == side) {
    return;
  }
  diff_selection = {.anchor = diff_press, .head = head};
  redraw();
}

void AppRoot::scroll_diff_body(ui::ScrollDelta delta) {
  const float dy = delta.pixels().y;
  if (dy == 0.0f) return;
  const uint64_t rows =
      diff_file_index < diff_files.size() ? diff_rows_memo.rows(diff_file_index, diff_files[diff_file_index]).size() : 0;
  const uint64_t last_first = diff_last_first_row(rows, diff_body_scroll.bounds().size.height);
  // The exact position is kept beside the whole row, so wheel steps smaller than a row add up
  // instead of being lost to the rounding below.
  diff_scroll_y = std::clamp(diff_scroll_y - dy, 0.0f, static_cast<float>(last_first) * kDiffRowHeight);
  diff_first_row = std::min(last_first, static_cast<uint64_t>(std::floor(diff_scroll_y / kDiffRowHeight)));
  redraw();
}

void AppRoot::open_diff_file_menu(uint64_t index, ui::Point pointer) {
  if (index >= diff_files.size()) return;
  // The list's paths are the work tree's; the menu takes them from the workspace root.
  std::string path = diff_files[index].path;
  if (auto repo = discover_repository(root)) {
    std::error_code ec;
    auto work_tree = work_tree_folder(repo->get());
    // If the folders can't be compared, equivalent returns false and the path is joined to the
    // work tree, which names the file without relying on the root.
    if (work_tree && !std::filesystem::equivalent(*work_tree, root, ec)) path = path_to_slash_string(*work_tree / path);
  }
  open_explorer_menu(std::move(path), pointer);
}

std::optional<std::string> AppRoot::diff_selection_text() {
  if (diff_selection.head.side == DiffSide::None || diff_file_index >= diff_files.size()) return std::nullopt;
  const std::vector<DiffRow>& rows = diff_rows_memo.rows(diff_file_index, diff_files[diff_file_index]);
  // The qualified name is needed because the member function hides the free one. The rows go in
  // drag order, not sorted as for the view.
  std::string text =
      vyr::diff_selection_text(rows, diff_selection.anchor.row, diff_selection.head.row, diff_selection.anchor.side);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace vyr
