// Keys that no binding took: Escape, the overlays, command keys, the git diff screen and the
// editor's own keys, tried in this order.

#include <algorithm>

#include "app_root/app_root.hpp"
#include "app_root/command_table.hpp"
#include "app_root/editing_scope.hpp"

namespace vyr {
namespace {

// Each press does one thing, in order of priority: cancel a branch listing still on its way, else
// close the context menu, else switch the view. From Minimal the switch goes to Full, and from any
// other mode, the git diff screen included, to Minimal.
void escape(AppRoot& root) {
  if (root.branch_listing_pending) {
    root.branch_listing_pending = false;  // closes the picker before it opens
    return;
  }
  if (root.context_menu) {
    root.context_menu.reset();
  } else {
    root.view_mode = root.view_mode == ViewMode::Minimal ? ViewMode::Full : ViewMode::Minimal;
  }
  root.redraw();
}

// Command keys pressed with the control modifier, or cmd combinations no binding covers: the
// commands' own bindings, looked up in the command table.
void command_key(AppRoot& root, const ui::Keystroke& keystroke) {
  const Command* command = command_for_key(keystroke);
  if (!command) return;
  // FullLayout is carried out here, before `run` is looked at; any other command without a `run`
  // is ignored.
  if (command->key == CommandKey::FullLayout) {
    root.view_mode = ViewMode::Full;
    root.redraw();
  } else if (command->run) {
    command->run(root);
  }
}

// Modifiers are not looked at, and a key not named here does nothing: it is not passed on to the
// editor behind the diff.
void diff_screen_key(AppRoot& root, const ui::Keystroke& keystroke) {
  const std::string& key = keystroke.key;
  if (key == "up" || key == "down") {
    root.move_diff_file(key == "down");
  } else if (key == "left" || key == "[") {
    root.step_diff_history(false);
  } else if (key == "right" || key == "]") {
    root.step_diff_history(true);
  } else if (key == "tab") {
    root.toggle_diff_layout();
  }
}

void move_and_show(AppRoot& root, uint64_t line, uint64_t column, bool extend) {
  root.move_cursor_to(line, column, extend);
  root.scroll_to_cursor();
  root.redraw();
}

void move_down(AppRoot& root, bool extend) {
  if (root.cursor_line < root.active_buffer().line_count()) {
    Position old{root.cursor_line, root.cursor_column};
    Position anchor = root.selections.empty() ? old : root.selections.front().anchor;
    root.cursor_line += 1;
    root.clamp_cursor();
    root.selections.clear();
    if (extend) root.selections.push_back({anchor, {root.cursor_line, root.cursor_column}});
    root.extra_cursors.clear();
  }
  root.after_edit();
}

// Nothing is touched when `begin_edit` refuses, and `after_edit` runs only when the deletion
// reports true.
void delete_char(AppRoot& root, bool backward) {
  if (!root.begin_edit()) return;
  if (with_editing_state(root, [&](EditingState& s) { return s.delete_char(backward); })) root.after_edit();
}

void editor_key(AppRoot& root, const ui::Keystroke& keystroke) {
  const ui::Modifiers& m = keystroke.modifiers;
  // The index check also guards the `active_buffer()` calls below.
  if (m.alt || m.function || root.active_index >= root.buffers.size()) return;
  const std::string& key = keystroke.key;
  uint64_t line = root.cursor_line;
  uint64_t column = root.cursor_column;
  if (key == "left") {
    if (column > 1) {
      move_and_show(root, line, column - 1, m.shift);
    } else if (line > 1) {
      // Cursor lines count from 1 but `line_len` takes a row from 0, so `line - 2` is the previous
      // line. From 5:1, row 3 with 10 characters gives 4:11, just past its last character.
      move_and_show(root, line - 1, root.active_buffer().line_len(line - 2) + 1, m.shift);
    } else {
      move_and_show(root, 1, 1, m.shift);
    }
  } else if (key == "right") {
    // The cursor may stand one past the last character: on a line of 4, column 4 moves to 5, and
    // column 5 to the next line.
    if (column <= root.cursor_line_len()) {
      move_and_show(root, line, column + 1, m.shift);
    } else if (line < root.active_buffer().line_count()) {
      move_and_show(root, line + 1, 1, m.shift);
    } else {
      move_and_show(root, line, column, m.shift);
    }
  } else if (key == "up") {
    if (line > 1) move_and_show(root, line - 1, column, m.shift);
  } else if (key == "down") {
    move_down(root, m.shift);
  } else if (key == "backspace" || key == "delete") {
    delete_char(root, key == "backspace");
  } else if (key == "enter" || key == "return") {
    root.insert_text("\n");
  } else if (key == "tab") {
    root.insert_text("\t");
  }
}

}  // namespace

// The order matters: an open overlay gets every key, Escape is taken whatever its modifiers, and
// Shift+F12 works on the diff screen too.
void AppRoot::handle_key_down(const ui::Keystroke& keystroke) {
  const ui::Modifiers& m = keystroke.modifiers;
  if (overlay_kind() != OverlayKind::None) {
    handle_overlay_key_down(keystroke);  // Escape included: it closes the menu, then the overlay
  } else if (keystroke.key == "escape") {
    escape(*this);
  } else if (m.platform || m.control) {
    command_key(*this, keystroke);
  } else if (keystroke.key == "f12" && m.shift) {
    show_references();
  } else if (view_mode == ViewMode::GitDiff) {
    diff_screen_key(*this, keystroke);
  } else {
    editor_key(*this, keystroke);
  }
}

ui::Div& AppRoot::attach_input_listeners(ui::Div& root_element) {
  // The listeners hold a weak pointer, so they don't keep the root alive, and an event arriving
  // after its end does nothing.
  std::weak_ptr<AppRoot> weak = weak_from_this();
  root_element.on_key_down([weak](const ui::KeyDownEvent& event, ui::Window&, ui::App&) {
    if (auto self = weak.lock()) self->handle_key_down(event.keystroke);
  });
  // Wherever a primary release happens, a drag of the code pane or the diff body is over.
  root_element.on_mouse_up(ui::MouseButton::Primary, [weak](const ui::MouseUpEvent&, ui::Window&, ui::App&) {
    if (auto self = weak.lock()) self->release_primary();
  });
  root_element.on_drop([weak](const ui::DropEvent& event, ui::Window&, ui::App&) {
    if (auto self = weak.lock()) self->drop_paths(event.paths);
  });
  root_element.child(input_element());
  return root_element;
}

}  // namespace vyr
