/*
 * Builds the explorer column from an ExplorerInput: a header, a scrolling file tree and a git
 * section. The tree builds just the rows in view and puts spacers in place of the rest, so the
 * elements made follow the window's height rather than the size of the workspace. The rows keep no
 * state of their own: their listeners carry a weak pointer to the AppRoot and a copy of the path,
 * and a click or drag calls back into it. The resize handle is built apart from the column and
 * must be given the same width.
 */
#include "chrome/explorer.hpp"

#include <algorithm>
#include <string>

#include "app_root/app_root.hpp"
#include "app_root/workspace_paths.hpp"
#include "base/utf8.hpp"
#include "chrome/file_badge.hpp"
#include "chrome/row_window.hpp"
#include "chrome/segments.hpp"
#include "theme/palette.hpp"

namespace vyr {
namespace {

// Caps the rows drawn, not the counts: with 30 changed files the section lists the first 12, while
// git_counts still goes over all 30.
constexpr size_t kGitRowLimit = 12;
// Serves both as the height set on a row and as the one used to work out which rows are in view;
// were they to differ, the spacers would no longer match the rows they replace.
constexpr float kTreeRowHeight = 20;
// Goes to the list's style and to rows_in_view alike, and the two must agree.
constexpr float kTreePadding = 4;

// What a drag of the explorer's resize handle carries.
struct TreeResizeDrag {};

using PathOperation = void (*)(AppRoot&, const std::string&);

// A click, unless both its press and release were secondary, runs `operation` on `path`.
ui::Div& on_path_click(ui::Div& row, const std::weak_ptr<AppRoot>& root, const std::string& path,
                       PathOperation operation) {
  // The weak pointer keeps a listener from holding the AppRoot alive, and the path is copied
  // because a rescan may replace the entry it came from before the click.
  return row.on_click([root, path, operation](const ui::ClickEvent& e, ui::Window&, ui::App&) {
    auto self = root.lock();
    if (self && !e.is_secondary()) operation(*self, path);
  });
}

// A tree row: its click runs `operation`, a secondary press opens the explorer menu for it.
ui::Div& attach_path_listeners(ui::Div& row, const std::weak_ptr<AppRoot>& root, const std::string& path,
                               PathOperation operation) {
  on_path_click(row, root, path, operation);
  return row.on_mouse_down(ui::MouseButton::Secondary,
                           [root, path](const ui::MouseDownEvent& e, ui::Window&, ui::App&) {
                             if (auto self = root.lock()) self->open_explorer_menu(path, e.position);
                           });
}

void open_file(AppRoot& root, const std::string& path) { root.open_path(path); }
void toggle_folder(AppRoot& root, const std::string& path) { root.toggle_explorer_folder(path); }

ui::Div tree_row(const WorkspaceEntry& entry) {
  ui::Div row = ui::div();
  // Each level indents by 12 after a base of 8: depth 0 starts at 8, depth 3 at 44. relative()
  // makes the row the frame for the marker that file_row places absolutely.
  row.relative()
      .flex_row()
      .items_center()
      .flex_none()
      .h(kTreeRowHeight)
      .padding_left(8.0f + 12.0f * static_cast<float>(entry.depth))
      .padding_right(8)
      .gap(4)
      .hover([hover = theme::color_hover()](ui::StyleRefiner& s) { s.bg(hover); });
  return row;
}

ui::Div folder_row(const WorkspaceEntry& entry, size_t index, const ExplorerInput& input) {
  ui::Hsla muted = theme::color_muted();
  // Dot folders are dimmed along with excluded ones; file_row goes by exclusion alone.
  bool dim = entry.name.starts_with('.') || entry.excluded;
  const std::set<std::string>& expanded = *input.expanded_folders;
  ui::Div row = tree_row(entry);
  attach_path_listeners(row, input.root, entry.path, toggle_folder);
  // The id comes from the position among the shown rows, not in the scan, so a row's id changes
  // when a folder above it opens or closes.
  return std::move(row.id(ui::ElementId("dir", index))
                       .child(ui::div().w(8).flex_none().text_size(8).text_color(muted).child(
                           expanded.contains(entry.path) ? "▾" : "▸"))
                       .child(ui::div()
                                  .w(18)
                                  .flex_none()
                                  .text_size(10)
                                  .font_weight(ui::FontWeight::Medium)
                                  .text_color(dim ? muted : theme::color_accent())
                                  .child(entry.name.starts_with('.') ? "·" : "d"))
                       .child(colored(entry.name, dim ? muted : theme::color_text_secondary())
                                  .font_weight(entry.depth == 0 ? ui::FontWeight::Semibold : ui::FontWeight::Normal)
                                  .overflow_hidden()
                                  .text_ellipsis()));
}

ui::Div file_row(const WorkspaceEntry& entry, size_t index, const ExplorerInput& input) {
  bool active = entry.path == input.active_path;
  ui::Hsla muted = theme::color_muted();
  auto [label, colour_class] = file_badge(entry.name);
  // Exclusion wins over being active: an open excluded file keeps a muted name, though its
  // background and side marker still show it as active.
  ui::Hsla name_color = entry.excluded ? muted : active ? theme::color_text() : theme::color_text_secondary();
  ui::Div row = tree_row(entry);
  attach_path_listeners(row, input.root, entry.path, open_file);
  // The empty 8 px child takes the place of a folder's arrow, so file and folder names line up at
  // the same depth.
  row.id(ui::ElementId("file", index))
      .bg(active ? theme::color_selected() : theme::color_surface())
      .child(ui::div().w(8).flex_none())
      .child(ui::div()
                 .w(18)
                 .flex_none()
                 .text_size(9)
                 .text_color(entry.excluded ? muted : theme_color_by_name(colour_class))
                 .child(std::string(label)))
      .child(colored(entry.name, name_color).overflow_hidden().text_ellipsis());
  if (active) row.child(ui::div().absolute().left(0).top(2).bottom(2).w(2).bg(theme::color_accent()));
  return row;
}

ui::Div tree_list(const ExplorerInput& input) {
  ui::Div list = ui::div();
  list.id("explorer-tree")
      .flex_col()
      .grow(1)
      .shrink(1)
      .min_h(0)
      .padding_y(kTreePadding)
      .overflow_y_scroll()
      .track_scroll(input.scroll);
  const size_t count = input.rows.size();
  // For example, with 1000 rows, first 40 and end 80, the loop builds 40 rows and the spacers
  // stand for 40 above and 920 below, which keeps the scroll height that of the full list.
  const RowWindow rows = rows_in_view(
      input.scroll,
      {.count = count, .row_height = kTreeRowHeight, .padding = kTreePadding, .view_bound = input.window_height});
  if (rows.first > 0) list.child(row_spacer(rows.first, kTreeRowHeight));
  for (size_t i = rows.first; i < rows.end; ++i) {
    // The positions are used unchecked, so the rows must have been worked out from this same
    // listing; ones left from a longer listing could index past the end.
    const WorkspaceEntry& entry = input.workspace->entries[input.rows[i]];
    list.child(entry.is_file ? file_row(entry, i, input) : folder_row(entry, i, input));
  }
  if (rows.end < count) list.child(row_spacer(count - rows.end, kTreeRowHeight));
  return list;
}

ui::Div git_counts(const GitStatus& status) {
  // Each call walks the whole status list. Renamed, copied, conflicted and type-changed files fall
  // in none of the three counts, so these need not add up to the number of files.
  auto count = [&](FileStatus s) {
    return std::ranges::count_if(status.files, [s](const auto& file) { return file.second == s; });
  };
  return std::move(
      ui::div()
          .flex_row()
          .gap(6)
          .text_size(9.5f)
          .child(colored(status.branch, theme::color_muted()))
          .child(colored("+" + std::to_string(count(FileStatus::Added)), theme::color_green()))
          .child(colored("~" + std::to_string(count(FileStatus::Modified)), theme::color_yellow()))
          .child(colored("-" + std::to_string(count(FileStatus::Deleted)), theme::color_red())));
}

// Where a status path, which is relative to the work tree, opens from: relative to the workspace
// root inside it, the absolute path beside it (its bytes as git gave them).
std::string git_row_target(const std::string& path, const ExplorerInput& input) {
  const std::string_view prefix = input.git_root_in_work_tree;
  // Without a prefix the path is used as it stands, already relative to the workspace root.
  if (prefix.empty()) return path;
  // With prefix "app", "app/src/a.cpp" becomes "src/a.cpp". The slash test keeps "apple/x" from
  // passing as inside "app", and the size test comes first so that the index stays in range.
  if (path.size() > prefix.size() && path.starts_with(prefix) && path[prefix.size()] == '/')
    return path.substr(prefix.size() + 1);
  if (input.git_work_tree == nullptr || input.git_work_tree->empty()) return path;
  // With work tree "/w" and prefix "app", "lib/x" becomes "/w/lib/x".
  return (*input.git_work_tree / path).string();
}

ui::Div git_row(const std::string& path, FileStatus status, size_t index, const ExplorerInput& input) {
  auto [letter, color] = git_status_letter(status);
  const std::string target = git_row_target(path, input);
  bool active = path_to_slash_string(target) == input.active_path;  // the tab key opening it gives
  ui::Div row = ui::div();
  on_path_click(row, input.root, target, open_file);
  // The label shows the path relative to the work tree, made printable by utf8_lossy, while the
  // click uses the target, which keeps the original bytes.
  return std::move(row.id(ui::ElementId("gitrow", index))
                       .flex_row()
                       .items_center()
                       .flex_none()
                       .h(20)
                       .padding_left(12)
                       .padding_right(10)
                       .text_color(theme::color_text_secondary())
                       .bg(active ? theme::color_selected() : theme::color_surface())
                       .hover([hover = theme::color_hover()](ui::StyleRefiner& s) { s.bg(hover); })
                       .child(colored(std::string(letter), color).w(16).flex_none())
                       .child(ui::div().overflow_hidden().text_ellipsis().child(utf8_lossy(path))));
}

}  // namespace

// Dragging sets the width. A release over the handle saves it; the root view listens for that
// release, since a drag's release may land on whatever element lies there.
ui::Div explorer_resize_handle(float tree_width, const std::weak_ptr<AppRoot>& root) {
  ui::Div handle = ui::div();
  // Straddles the column's right edge: at a width of 240 it spans 237 to 243, so it can be grabbed
  // from either side.
  handle.id("tree-resize-handle")
      .absolute()
      .top(0)
      .bottom(0)
      .left(tree_width - 3)
      .w(6)
      .cursor(ui::CursorStyle::ResizeLeftRight)
      .hover([bg = theme::color_accent_bg()](ui::StyleRefiner& s) { s.bg(bg); })
      .on_drag(TreeResizeDrag{});
  // Tied to TreeResizeDrag, so a drag that carries another type does not resize the tree. The
  // pointer's x is passed on as a position, not as a change since the last move.
  handle.on_drag_move<TreeResizeDrag>([root](const ui::DragMoveEvent<TreeResizeDrag>& e, ui::Window&, ui::App&) {
    if (auto self = root.lock()) self->drag_tree_resize(e.event.position.x);
  });
  return handle;
}

namespace {

void add_git_section(ui::Div& column, const ExplorerInput& input) {
  // An empty optional means there is no status to draw, and the loading flag then picks the
  // message. Once a status is present the flag is ignored.
  if (!input.git_status->has_value()) {
    column.child(ui::div()
                     .flex_row()
                     .items_center()
                     .flex_none()
                     .h(36)
                     .padding_x(10)
                     .text_color(theme::color_muted())
                     .child(input.git_status_loading ? "loading git status…" : "not a git repository"));
    return;
  }
  const GitStatus& status = **input.git_status;
  column.child(section_header("git", ui::into_any(git_counts(status)), true));
  size_t index = 0;
  for (const auto& [path, file_status] : status.files) {
    if (index == kGitRowLimit) break;
    column.child(git_row(path, file_status, index, input));
    ++index;
  }
}

}  // namespace

std::pair<std::string_view, ui::Hsla> git_status_letter(FileStatus status) {
  // Without a default label, compilers that check switches over enums can flag a new FileStatus
  // that has no case here; it would otherwise fall through to "?".
  switch (status) {
    case FileStatus::Added:
      return {"A", theme::color_green()};
    case FileStatus::Modified:
      return {"M", theme::color_yellow()};
    case FileStatus::Deleted:
      return {"D", theme::color_red()};
    case FileStatus::Renamed:
      return {"R", theme::color_yellow()};
    case FileStatus::Copied:
      return {"C", theme::color_green()};
    case FileStatus::Conflicted:
      return {"!", theme::color_red()};
    case FileStatus::TypeChanged:
      return {"T", theme::color_yellow()};
    case FileStatus::Other:
      break;
  }
  return {"?", theme::color_muted()};
}

// The workspace, expanded_folders and git_status pointers default to null but are dereferenced
// unchecked, so the caller must set them; git_work_tree may stay null.
ui::Div render_explorer(const ExplorerInput& input) {
  ui::Div column = ui::div();
  column.id("explorer")
      .relative()
      .flex_col()
      .flex_none()
      .w(input.tree_width)
      .h_full()
      .bg(theme::color_surface())
      .padding_right(0.5f)
      .text_size(11)
      .text_color(theme::color_text_secondary())
      .child(section_header(
          "explorer",
          ui::into_any(colored(std::to_string(input.workspace->file_count) + " files", theme::color_muted())),
          false))
      .child(tree_list(input));
  // The git rows do not shrink and the tree has a minimum height of 0, so the tree gives way when
  // space is short.
  add_git_section(column, input);
  // The right border is drawn over the rows, so a row's background never hides it.
  column.child(ui::div().absolute().top(0).bottom(0).right(0).w(1).border_right(0.5f).border_color(
      theme::color_border()));
  return column;
}

}  // namespace vyr
