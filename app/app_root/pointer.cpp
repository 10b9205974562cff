// Pointer input on the code pane and the window, given as lines and columns: the code rows turn
// pointer positions into columns and call these.

#include <algorithm>
#include <cmath>

#include "app_root/app_root.hpp"
#include "app_root/workspace_paths.hpp"
#include "main/window_size.hpp"

namespace vyr {
namespace {

// Lines and columns count from 1. The active buffer must exist, so callers check active_index
// first.
Position clamped(const AppRoot& root, uint64_t line, uint64_t column) {
  auto [l, c] = clamp_position(root.active_buffer(), line, column);
  return {l, c};
}

void select_line(AppRoot& root, uint64_t line) {
  const Buffer& buffer = root.active_buffer();
  Position end = line < buffer.line_count() ? Position{line + 1, 1} : Position{line, buffer.line_len(line - 1) + 1};
  root.extra_cursors.clear();
  root.selections = {Selection{{line, 1}, end}};
  root.cursor_line = end.line;
  root.cursor_column = end.column;
}

// Whether a word was found; without one only the cursor moves.
bool select_word(AppRoot& root, uint64_t line, uint64_t column) {
  std::string text = root.active_buffer().line_text(line - 1);
  root.extra_cursors.clear();
  // The word search counts from 0 and columns from 1. In "foo bar", column 6 is index 5 and finds
  // 4 to 7, which becomes columns 5 to 8 with the cursor at 8. Column 0 is treated like column 1.
  if (auto word = word_range_at(text, column > 0 ? column - 1 : 0)) {
    root.selections = {Selection{{line, word->start + 1}, {line, word->end + 1}}};
    root.cursor_line = line;
    root.cursor_column = word->end + 1;
    return true;
  }
  root.selections.clear();
  root.cursor_line = line;
  // The column is stored as given and may lie past the line's end, so the caller has to run
  // clamp_cursor afterwards.
  root.cursor_column = column;
  return false;
}

void add_cursor(AppRoot& root, Position p) {
  // A place that already holds the main or an extra cursor is not added again, so no two cursors
  // share a position.
  bool taken = p == Position{root.cursor_line, root.cursor_column} || std::ranges::find(root.extra_cursors, p) !=
                                                                          root.extra_cursors.end();
  if (!taken) root.extra_cursors.push_back(p);
}

bool inside_selection(const AppRoot& root, Position p) {
  uint64_t offset = root.offset_of_position(p.line, p.column);
  // Both edges count as inside: for a selection from 3 to 6, a press at offset 6 still keeps it.
  return std::ranges::any_of(selection_ranges(root.active_buffer(), root.selections),
                             [&](const CharRange& r) { return r.start <= offset && offset <= r.end; });
}

}  // namespace

void AppRoot::press_code_row(uint64_t line, uint64_t column, uint32_t click_count, ui::Modifiers modifiers) {
  if (active_index >= buffers.size()) return;
  bool symbol_may_change = true;
  // The click count is tested before the modifiers, so a double click with Alt held selects a word
  // and adds no cursor.
  if (click_count >= 3) {
    // Only the line of the clamped position is used, so any column would do.
    select_line(*this, clamped(*this, line, 1).line);
    clamp_cursor();
  } else if (click_count == 2) {
    symbol_may_change = select_word(*this, clamped(*this, line, 1).line, column);
    clamp_cursor();
  } else if (modifiers.alt) {
    // This leaves early: the main cursor hasn't moved, so there is nothing to scroll to and no
    // outline to refresh.
    add_cursor(*this, clamped(*this, line, column));
    redraw();
    return;
  } else if (modifiers.shift) {
    move_cursor_to(line, column, true);
  } else {
    Position p = clamped(*this, line, column);
    // Dragging starts from this anchor. Only a plain press sets it, and release_primary clears it.
    drag_anchor = p;
    cursor_line = p.line;
    cursor_column = p.column;
    extra_cursors.clear();
    selections.clear();
    symbol_may_change = false;
  }
  scroll_to_cursor();
  if (symbol_may_change) refresh_outline();
  redraw();
}

void AppRoot::secondary_press_code_row(uint64_t line, uint64_t column, ui::Point pointer) {
  if (active_index >= buffers.size()) return;
  Position p = clamped(*this, line, column);
  // A right click inside a selection keeps it, so the menu's Copy has something to copy.
  if (!inside_selection(*this, p)) {
    cursor_line = p.line;
    cursor_column = p.column;
    extra_cursors.clear();
    selections.clear();
  }
  context_menu = EditorContextMenu{};
  context_menu_position = std::pair{pointer.x, pointer.y};
  scroll_to_cursor();
  refresh_outline();
  redraw();
}

void AppRoot::drag_over_code_row(uint64_t line, uint64_t column) {
  // Without an anchor the drag didn't begin with a plain press on the code, and the selection is
  // left alone.
  if (!drag_anchor || active_index >= buffers.size()) return;
  Position p = clamped(*this, line, column);
  if (p == *drag_anchor) return;
  cursor_line = p.line;
  cursor_column = p.column;
  extra_cursors.clear();
  // The anchor stays first even when the pointer is above it, so the selection keeps its direction
  // and the cursor sits at the dragged end.
  selections = {Selection{*drag_anchor, p}};
  scroll_to_cursor();
  redraw();
}

void AppRoot::release_primary() {
  drag_anchor.reset();
  diff_press.side = DiffSide::None;
  redraw();
}

bool AppRoot::toggle_fold(uint64_t line) {
  ensure_fold_ranges();
  // The ranges may belong to another file or an older version of the text, where their line
  // numbers would fold the wrong block. Then nothing is toggled.
  if (active_index >= buffers.size() || fold_cache.path != active_path() ||
      fold_cache.version != active_buffer().version()) {
    return false;
  }
  // Fold lines count from 0, unlike cursor lines. Only the first line of a block can be toggled.
  auto fold = std::ranges::find(fold_cache.ranges, line, &FoldRange::start);
  if (fold == fold_cache.ranges.end()) return false;
  auto& folded = folded_lines[std::string(active_path())];
  // Erasing doubles as the test: if nothing was removed the block was open and is folded now,
  // otherwise it has just been unfolded.
  if (folded.erase(line) == 0) {
    folded.insert(line);
    // The cursor may not stay hidden inside the folded block.
    uint64_t cursor_index = cursor_line - 1;
    if (cursor_index > line && cursor_index <= fold->end) {
      cursor_line = line + 1;
      cursor_column = 1;
      clamp_cursor();
    }
  }
  clamp_scroll();
  redraw();
  return true;
}

bool AppRoot::press_fold_marker(uint64_t line) {
  // Fold ranges are derived from the outline's symbols, so the outline has to be brought up to
  // date first.
  ensure_outline();
  ensure_fold_ranges();
  return toggle_fold(line);
}

void AppRoot::scroll_code_pane(ui::ScrollDelta delta) {
  float dy = delta.pixels().y;
  if (dy == 0.0f) return;
  // A positive delta moves towards the top of the file. The new offset may be out of range until
  // clamp_scroll runs.
  scroll_y -= dy;
  clamp_scroll();
  redraw();
}

void AppRoot::drag_tree_resize(float x) {
  float width = std::clamp(x, kMinTreeWidth, kMaxTreeWidth);
  // Changes of half a pixel or less cause no redraw. The width lives only in memory during the
  // drag and is saved on release.
  if (std::abs(settings->ui.tree_width - width) <= 0.5f) return;
  settings->ui.tree_width = width;
  redraw();
}

void AppRoot::release_tree_resize() {
  save_settings_change();
  redraw();
}

void AppRoot::resize_window_by_drag(std::string_view edge, ui::Point pointer) {
  auto w = window();
  if (!w) return;
  ui::Size size = w->viewport_size();
  // The pointer's position in the window is the new size. The right edge changes only the width
  // and the bottom edge only the height; any other edge name changes both.
  if (edge != "resize-bottom") size.width = std::max(pointer.x, kMinWindowWidth);
  if (edge != "resize-right") size.height = std::max(pointer.y, kMinWindowHeight);
  w->resize(size);
}

void AppRoot::drop_paths(const std::vector<std::filesystem::path>& paths) {
  for (const auto& path : paths) {
    std::error_code ec;
    // With the error code, a path that can't be examined doesn't throw; it counts as no folder and
    // goes to open_path.
    if (std::filesystem::is_directory(path, ec)) {
      open_folder(path);
    } else {
      open_path(path_to_slash_string(path));
    }
  }
}

}  // namespace vyr
