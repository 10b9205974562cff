#pragma once

// The git diff screen: the changed files on the left, the selected file's diff on the right in a
// unified or a two-column layout. Built afresh each frame from the screen's state; only the rows
// in view are built, so a commit of thousands of files costs what one screen shows.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "git/diff_rows.hpp"
#include "git/records.hpp"
#include "ui/div.hpp"
#include "ui/scroll_handle.hpp"

namespace vyr {

inline constexpr float kDiffRowHeight = 18.0f;
inline constexpr uint64_t kDiffRowWindow = 44;
inline constexpr float kDiffFileRowHeight = 22.0f;

// Rows first..last (inclusive) picked in one column of the body.
struct DiffRowSpan {
  uint64_t first = 0;
  uint64_t last = 0;
  DiffSide side = DiffSide::None;
};

struct GitDiffViewInput {
  std::span<const DiffFile> files;
  uint64_t selected = 0;
  const std::vector<DiffRow>* rows = nullptr;  // of the selected file, parsed once by the caller
  bool split = false;
  uint64_t first_row = 0;
  DiffRowSpan picked;  // drawn highlighted
  std::string title;
  std::string subtitle;
  std::optional<std::string> error;
  std::optional<std::string> loading;  // what the body says while the files are read
  bool newer_enabled = false;
  bool older_enabled = false;
  ui::ScrollHandle file_scroll;  // the file list's
  float window_height = 0;       // bounds the file list's height: the rows it builds
  ui::ScrollHandle body_scroll;  // the body's: only its height is read, the body never scrolls itself
  std::function<void(bool older)> on_step;
  std::function<void()> on_toggle_layout;
  std::function<void()> on_retry;
  std::function<void(uint64_t file)> on_select_file;
  std::function<void(uint64_t file, ui::Point pointer)> on_file_menu;
  std::function<void(uint64_t row, DiffSide side)> on_press_row;
  std::function<void(uint64_t row, DiffSide side)> on_drag_row;
  std::function<void(ui::ScrollDelta delta)> on_wheel;
};

ui::Div render_git_diff_view(const GitDiffViewInput& input);

// How many rows a body `height` px high shows; kDiffRowWindow before the body was first laid out.
uint64_t diff_rows_in_body(float height);

// The first row of a diff of `rows` rows scrolled to its end: its last row fills the body's last
// place (no "more diff lines" line is drawn then).
uint64_t diff_last_first_row(uint64_t rows, float body_height);

// The element ids of body row `row` in column `side`: "git-diff-row" in the unified layout,
// "git-diff-old" and "git-diff-new" for the halves of the split one.
ui::ElementId diff_row_id(uint64_t row, DiffSide side);

}  // namespace vyr
