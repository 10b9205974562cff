// Cut, copy and paste between the clipboard and the buffer or the open overlay's query.

#include <algorithm>

#include "app_root/app_root.hpp"
#include "app_root/editing_scope.hpp"
#include "base/utf8.hpp"

namespace vyr {
namespace {

// The clipboard's text, else the copied files' paths one per line.
std::string clipboard_text(ui::App& app) {
  std::string text = app.read_clipboard();
  if (!text.empty()) return text;
  for (const auto& path : app.read_clipboard_paths()) {
    if (!text.empty()) text += '\n';
    text += utf8_lossy(path.native());
  }
  return text;
}

}  // namespace

void AppRoot::cut() {
  if (query_takes_text()) {
    if (auto range = query_selection()) {
      copy();
      edit_query_range(range->first, range->second, "");
    }
    return;
  }
  if (!begin_edit()) return;
  if (selections.empty()) {
    const Buffer& buffer = active_buffer();
    uint64_t line = std::min(cursor_line, std::max<uint64_t>(buffer.line_count(), 1));
    uint64_t start = buffer.line_start(line - 1);
    uint64_t end = line < buffer.line_count() ? buffer.line_start(line) : buffer.char_count();
    selections = {Selection{position_of_offset(start), position_of_offset(end)}};
    redraw();
  }
  auto text = selected_text();
  if (!text) return;
  app().write_clipboard(std::move(*text));
  if (with_editing_state(*this, [](EditingState& s) { return s.replace_selections(""); })) after_edit();
}

void AppRoot::copy() {
  std::optional<std::string> text;
  if (query_takes_text()) {
    if (auto range = query_selection()) {
      text = char_range_text(overlay_query().value_or(""), range->first, range->second);
    } else {
      text = std::visit(
          [this](const auto& shown) -> std::optional<std::string> {
            if constexpr (requires { shown.copied_text(*this); }) {
              return shown.copied_text(*this);
            } else {
              return std::nullopt;
            }
          },
          overlay);
    }
  } else if (view_mode == ViewMode::GitDiff) {
    text = diff_selection_text();
  } else {
    text = selected_text();
  }
  // An empty line of a search hit is copied as the empty text it is.
  if (text) app().write_clipboard(std::move(*text));
}

void AppRoot::paste() {
  std::string text = clipboard_text(app());
  if (text.empty()) return;
  if (query_takes_text()) {
    paste_into_query(text);
  } else {
    insert_text(text);
  }
}

}  // namespace vyr
