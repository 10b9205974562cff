#pragma once

#include <utility>

#include "app_root/app_root.hpp"

namespace vyr {

// Runs `change` on an EditingState over the window's cursors and selections and takes them back.
template <typename F>
bool with_editing_state(AppRoot& root, F change) {
  EditingState state{std::move(root.extra_cursors), std::move(root.selections), root.active_buffer_mut(),
                     root.cursor_line, root.cursor_column};
  bool changed = change(state);
  root.extra_cursors = std::move(state.extra_cursors);
  root.selections = std::move(state.selections);
  root.cursor_line = state.cursor_line;
  root.cursor_column = state.cursor_column;
  return changed;
}

}  // namespace vyr
