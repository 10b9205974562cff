// The window's element tree: derived state first, then the layout of the view mode, then the
// layers above it.

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include "app_root/app_root.hpp"
#include "chrome/blame_text.hpp"
#include "chrome/explorer.hpp"
#include "chrome/file_badge.hpp"
#include "chrome/path_header.hpp"
#include "chrome/status_bar.hpp"
#include "chrome/tab_strip.hpp"
#include "code_view/code_view.hpp"
#include "code_view/loading_pane.hpp"
#include "editor_row/editor_row.hpp"
#include "minimal_layout/minimal_layout.hpp"
#include "overlays/context_menu.hpp"
#include "overlays/render_overlay.hpp"
#include "theme/color.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "theme/theme_mode.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

// Builds the window's element tree for one frame. AppRoot::render first brings derived state up to
// date, then creates the frame, hangs the listeners on it and fills it with the minimal or the
// full body, followed by the layers above. The bodies draw from what those first steps prepared,
// so a cache has to be refreshed before the body that shows it is built. A resize handle carries
// its edge as the drag's payload, and a listener on the frame passes the moves on to the root,
// which it holds weakly.
enum class WindowEdge : uint8_t { Right, Bottom, BottomRight };

// What a resize handle's drag carries.
struct ResizeDrag {
  WindowEdge edge = WindowEdge::Right;
};

// The name does two jobs: it is the handle's element id, and it tells resize_window_by_drag which
// edge is moving. Changing a string here means changing it there too.
std::string_view edge_id(WindowEdge edge) {
  switch (edge) {
    case WindowEdge::Right:
      return "resize-right";
    case WindowEdge::Bottom:
      return "resize-bottom";
    case WindowEdge::BottomRight:
      return "resize-bottom-right";
  }
  // Reached only by a value outside the enumerators; it gives every path a return.
  return "resize-right";
}

// The menu bar and the prompts in the window's palette, as the context menus are drawn.
ui::ChromeStyle themed_chrome_style() {
  const bool dark = theme::theme_is_dark();
  return {.bar = theme::color_chrome_alt(),
          .surface = theme::color_background(),
          .text = theme::color_text(),
          .muted = theme::color_muted(),
          .highlight = theme::color_selected(),
          .border = theme::color_border(),
          .button = theme::color_surface(),
          .button_hover = theme::color_hover(),
          .accent = theme::color_accent(),
          .accent_hover = theme::rgb_for_theme(dark, 0x733600, 0xF09A3E),
          .on_accent = theme::rgb_for_theme(dark, 0xFFFFFF, 0x181614),
          .warning = theme::color_yellow(),
          .critical = theme::color_red(),
          .shadow = theme::rgba_for_theme(dark, 0x00000033, 0x00000080),
          .scrim = theme::rgba_for_theme(dark, 0x00000038, 0x00000070)};
}

// Builds an absolutely placed strip that starts a ResizeDrag. It only starts the drag: the moves
// are handled by the listener attach_resize_listeners puts on the frame.
ui::Div resize_handle(WindowEdge edge, ui::CursorStyle cursor) {
  ui::Div handle = ui::div();
  handle.id(ui::ElementId(std::string(edge_id(edge)))).absolute().cursor(cursor).on_drag(ResizeDrag{edge});
  // The press belongs to the handle alone, not to the rows or panes below it.
  handle.on_mouse_down(ui::MouseButton::Primary,
                       [](const ui::MouseDownEvent&, ui::Window& window, ui::App&) { window.stop_propagation(); });
  // The side strips stop 12 short of the bottom right corner while the corner square is 18 wide
  // and high, so they overlap it by 6. The right strip also starts 34 below the top, leaving that
  // part of the edge without a handle.
  switch (edge) {
    case WindowEdge::Right:
      return std::move(handle.top(34).right(0).bottom(12).w(8));
    case WindowEdge::Bottom:
      return std::move(handle.left(12).right(12).bottom(0).h(8));
    case WindowEdge::BottomRight:
      return std::move(handle.right(0).bottom(0).size(18));
  }
  return handle;
}

// Moves of a window-resize drag reach the root wherever the pointer goes. The explorer's width
// is saved by a release anywhere over its handle's bounds, whichever element is under it.
ui::Div& attach_resize_listeners(ui::Div& frame, const std::weak_ptr<AppRoot>& weak) {
  // Both listeners capture the root weakly, so the element tree does not keep it alive.
  return frame
      .on_drag_move<ResizeDrag>([weak](const ui::DragMoveEvent<ResizeDrag>& e, ui::Window& window, ui::App&) {
        if (auto self = weak.lock()) self->resize_window_by_drag(edge_id(e.payload.edge), e.event.position);
        // Stopped even when the root is gone, so the move goes no further in either case.
        window.stop_propagation();
      })
      .on_mouse_up(ui::MouseButton::Primary, [weak](const ui::MouseUpEvent& e, ui::Window& window, ui::App&) {
        // The bounds may be absent, when no explorer handle was laid out for instance; the release
        // is then ignored, as is one outside the handle.
        auto handle = window.bounds_of("tree-resize-handle");
        auto self = weak.lock();
        if (self && handle && handle->contains(e.position)) self->release_tree_resize();
      });
}

// Creates the bare frame: focus, column layout, rounded corners and default text style. The two
// shadows are separate layers, a wide faint one further down and a tight one close to the edge.
// Listeners and children are added by render.
ui::Div root_frame(ui::FocusHandle focus) {
  bool dark = theme::theme_is_dark();
  ui::Hsla far_shadow = theme::rgba_for_theme(dark, 0x00000052, 0x00000080);
  ui::Hsla near_shadow = theme::rgba_for_theme(dark, 0x0000002E, 0x00000066);
  ui::Div frame = ui::div();
  frame.id("app-root")
      .track_focus(focus)
      .relative()
      .flex_col()
      .size_full()
      .rounded(10)
      .shadow({.color = far_shadow, .offset = {0, 28}, .blur = 60, .spread = 0})
      .shadow({.color = near_shadow, .offset = {0, 8}, .blur = 16, .spread = 0})
      .bg(theme::color_background())
      .text_color(theme::color_text())
      .font_weight(ui::FontWeight::Normal);
  return frame;
}

// Width of `text` in the code font at `size` px.
float code_text_width(ui::Window& window, std::string_view text, float size) {
  // One run has to span the whole text, and its length is in bytes, not characters. The colors
  // stay at their defaults because only the width is read.
  ui::TextRun run{.len = text.size(), .font = {.family = theme::kUiFontFamily}, .color = {}, .background = {}};
  return window.text_system().shape_line(text, size, {&run, 1})->width;
}

}  // namespace

// Gives an empty name while the outline still belongs to another path, or when the index is past
// the end, as it is for a file without symbols. The path is compared first because an index into
// another file's outline would name the wrong symbol.
std::string AppRoot::current_symbol_name() const {
  if (outline_cache.path != active_path() || current_symbol >= outline_cache.symbols.size()) return {};
  return outline_cache.symbols[current_symbol].name;
}

const BlameLine* AppRoot::cursor_blame() const { return blame_for_line(blame_lines, cursor_line); }

// Stacks path header, tab strip, main row and status bar. The main row takes the height left over
// and holds the explorer, one central pane and the explorer's resize handle.
ui::Div AppRoot::render_full_body(float window_width, float window_height) {
  // Built whichever pane is shown, since the status bar takes its diagnostic count from it in the
  // diff view and while a tab loads as well.
  CodePaneInput pane = code_pane_input(*this);
  uint64_t document_diagnostics = pane.diagnostics.size();
  ui::Div main_row = ui::div();
  main_row.relative().flex_row().basis(0).grow(1).shrink(1).min_h(0).w_full().child(
      render_explorer({.active_path = active_path(),
                       .workspace = &workspace,
                       .rows = explorer_rows,
                       .expanded_folders = &expanded_folders,
                       .git_status = &git_status,
                       .git_status_loading = git_status_loading,
                       .git_work_tree = &git_work_tree,
                       .git_root_in_work_tree = git_root_in_work_tree,
                       .tree_width = settings->ui.tree_width,
                       .scroll = explorer_scroll,
                       .window_height = window_height,
                       .root = weak_from_this()}));
  // The diff view comes first, so it is shown even while the active tab is loading. The loading
  // check must precede the code pane, and it also guards the access to the tab's load below.
  if (view_mode == ViewMode::GitDiff) {
    main_row.child(render_git_diff_view(git_diff_view_input(window_height)));
  } else if (active_tab_loading()) {
    main_row.child(render_loading_pane(tabs[active_index].title, tabs[active_index].load->bytes));
  } else {
    main_row.child(render_code_pane(pane, weak_from_this()).basis(0).grow(1).shrink(1).min_w(0));
  }
  // Gets the same width setting as the explorer above; the two must agree for the handle to sit at
  // the explorer's edge.
  main_row.child(explorer_resize_handle(settings->ui.tree_width, weak_from_this()));
  // With no buffer open, active_buffer() must not be called: the strips below fall back to the
  // plain language, a clean state and zero lines.
  bool has_tab = active_index < buffers.size();
  ui::Div body = ui::div();
  body.flex_col()
      .grow(1)
      .w_full()
      .min_h(0)
      .child(render_path_header(root, current_symbol_name()))
      .child(render_tab_strip(
          {.window_width = window_width,
           .tabs = &tabs,
           .active_index = active_index,
           .language = std::string(language_label(has_tab ? active_buffer().language() : Language::Plain)),
           .servers = {server_statuses.begin(), server_statuses.end()},
           .scroll = tab_scroll,
           .root = weak_from_this()}))
      .child(std::move(main_row))
      .child(render_status_bar({.active_path = active_path_label(),
                                .language = has_tab ? active_buffer().language() : Language::Plain,
                                .dirty = has_tab && active_buffer().dirty(),
                                .line_count = has_tab ? active_buffer().line_count() : 0,
                                .cursor_line = cursor_line,
                                .cursor_column = cursor_column,
                                .inline_blame = inline_blame,
                                .cursor_blame = cursor_blame(),
                                .window_width = window_width,
                                .branch = git_status ? std::string_view(git_status->branch) : std::string_view(),
                                .added = git_added,
                                .removed = git_removed,
                                .ahead_behind = git_ahead_behind,
                                .diagnostic_count = document_diagnostics,
                                .notice = lsp_notice,
                                .root = weak_from_this()}));
  return body;
}

// Draws the header and, below it, either the loading pane or the minimal chrome. The input is put
// together in both cases, so each field that needs a buffer checks has_tab first.
ui::Div AppRoot::render_minimal_body(ui::Window& window, float window_width) {
  bool has_tab = active_index < buffers.size();
  // Used when the cached outline belongs to another path. It is a named local so that the choice
  // below yields an existing vector, not a temporary, and it lives until the body is built.
  const std::vector<OutlineSymbol> no_symbols;
  bool outline_current = outline_cache.path == active_path();
  // The scroll position counts display rows, as in the full layout: the folds closed there hide
  // lines here too.
  auto [first_line, end_line] = visible_line_range();
  std::vector<HiddenRange> hidden = hidden_ranges();
  // The number column is measured from the line count, the highest line number: with 1200 lines it
  // is as wide as "1200", so it keeps its width while scrolling.
  MinimalInput input{.scroll_remainder = scroll_remainder(),
                     .window_width = window_width,
                     .buffer = has_tab ? &active_buffer() : nullptr,
                     .active_path = active_path(),
                     .path_label = active_path_label(),
                     .cursor_line = cursor_line,
                     .cursor_column = cursor_column,
                     .symbols = outline_current ? outline_cache.symbols : no_symbols,
                     .current_symbol = current_symbol,
                     .first_line = first_line,
                     .row_count = visible_rows,
                     .hidden = hidden,
                     .rows = has_tab ? std::span<const StyledRow>(highlighted_rows(first_line, end_line))
                                     : std::span<const StyledRow>(),
                     .selections = has_tab ? selection_ranges(active_buffer(), selections) : std::vector<CharRange>{},
                     .line_marks = line_marks,
                     .inline_blame = inline_blame,
                     .cursor_blame = cursor_blame(),
                     .soft_wrap = settings->editor.soft_wrap,
                     .line_chars = line_chars_drawn,
                     .number_width = has_tab ? code_text_width(window, std::to_string(active_buffer().line_count()),
                                                               kMinimalNumberSize)
                                             : 0.0f};
  ui::Div body = ui::div();
  body.flex_col()
      .grow(1)
      .w_full()
      .min_h(0)
      .child(render_minimal_header(root, current_symbol_name()))
      .child(active_tab_loading() ? render_loading_pane(tabs[active_index].title, tabs[active_index].load->bytes)
                                  : render_minimal_chrome(input, weak_from_this()));
  return body;
}

// Runs once per frame, and the order of the steps matters: first those that can change tabs or
// scrolling, then the caches that depend on them, and the elements last.
ui::AnyElement AppRoot::render(ui::Window& window, ui::App&) {
  window.set_chrome_style(themed_chrome_style());
  // May close a tab, replace the workspace or close the window, so it runs before anything below
  // reads the tabs and buffers.
  run_guard_step();
  show_pending_save_error(window);
  ui::Size viewport = window.viewport_size();
  // Sets visible_rows, which update_line_chars_drawn multiplies into its bound, and scrolls to the
  // cursor when the count changed. Both have to be settled before the visible lines are
  // highlighted.
  update_visible_rows(viewport.height);
  update_line_chars_drawn(window, viewport.width);
  // Brings the outline and fold ranges up to date before the highlights, because closed folds
  // decide which lines are on screen.
  refresh_language_caches();
  refresh_visible_highlights();
  refresh_minimap_samples();
  refresh_explorer_rows();
  update_file_git_info();
  sync_lsp_document();
  pump_lsp_events();
  // Scrolls to the active tab only when the active index, the tab count or the whole-pixel width
  // changed, so the user's own scrolling of the strip survives other frames.
  update_tab_scroll(viewport.width);

  ui::Div frame = root_frame(focus_handle);
  attach_action_listeners(frame);
  attach_menu_strip_listeners(frame);
  attach_input_listeners(frame);
  attach_resize_listeners(frame, weak_from_this());
  frame.child(view_mode == ViewMode::Minimal ? render_minimal_body(window, viewport.width)
                                             : render_full_body(viewport.width, viewport.height));
  // Children are added from the bottom layer up: menu strip, overlay, context menu. The first two
  // may yield nothing.
  if (auto strip = render_menu_strip(window)) frame.child(std::move(*strip));
  if (auto drawn = render_overlay(*this, window)) frame.child(std::move(*drawn));
  if (context_menu) frame.child(render_context_menu(*this));
  // Added last, so that the handles lie above the body and the layers, with the corner above the
  // two strips it overlaps.
  if (window.resizable()) {
    frame.child(resize_handle(WindowEdge::Right, ui::CursorStyle::ResizeLeftRight))
        .child(resize_handle(WindowEdge::Bottom, ui::CursorStyle::ResizeUpDown))
        .child(resize_handle(WindowEdge::BottomRight, ui::CursorStyle::ResizeUpLeftDownRight));
  }
  return ui::into_any(std::move(frame));
}

}  // namespace vyr
