// The input method's view of the window: typed and composed text goes to the open overlay's
// query or to the active buffer, with ranges counted in UTF-16 units at the boundary.

#include <algorithm>

#include "app_root/app_root.hpp"
#include "app_root/display_rows.hpp"
#include "base/utf8.hpp"

namespace vyr {
namespace {

constexpr float kRowHeight = 18.0f;
constexpr float kTextLeft = 58.0f;
constexpr float kTextTop = 84.0f;

// The end is clamped first and the start then to the end, so a range past the text gives an empty
// string, never a reversed slice.
std::string text_of(const Rope& text, CharRange r) {
  uint64_t end = std::min(r.end, text.len_chars());
  return text.slice(std::min(r.start, end), end);
}

ui::Utf16Range to_ui(CharRange r) { return {r.start, r.end}; }

CharRange clamped(CharRange r, uint64_t count) {
  uint64_t end = std::min(r.end, count);
  return {std::min(r.start, end), end};
}

// Translates between the platform's UTF-16 ranges and the root's character ranges. A new one is
// made at each paint with that frame's bounds, and it holds the root weakly, so a call that comes
// after the root is gone finds nothing and changes nothing.
class RootInputHandler final : public ui::InputHandler {
 public:
  RootInputHandler(std::weak_ptr<AppRoot> root, ui::Bounds bounds) : root_(std::move(root)), bounds_(bounds) {}

  std::optional<ui::Utf16Range> selected_text_range(ui::Window&, ui::App&) override {
    auto root = root_.lock();
    if (!root) return std::nullopt;
    CharRange s = root->input_selected_range();
    // The two counts differ beyond the basic plane: in "a😀b" the cursor before "b" is at character
    // 2 but at UTF-16 unit 3.
    return to_ui(utf16_range_for_chars(root->input_text(), s.start, s.end));
  }

  std::optional<ui::Utf16Range> marked_text_range(ui::Window&, ui::App&) override {
    auto root = root_.lock();
    auto marked = root ? root->live_marked_range() : std::nullopt;
    if (!marked) return std::nullopt;
    return to_ui(utf16_range_for_chars(root->input_text(), marked->start, marked->end));
  }

  std::optional<std::pair<std::string, ui::Utf16Range>> text_for_range(ui::Utf16Range range, ui::Window&,
                                                                       ui::App&) override {
    auto root = root_.lock();
    if (!root) return std::nullopt;
    Rope text = root->input_text();
    CharRange chars = char_range_for_utf16(text, range.start, range.end);
    // The range is derived again from the characters, because the one asked for may reach past the
    // text or cut a surrogate pair, and the text returned must match its range.
    return std::pair{text_of(text, chars),
                     to_ui(utf16_range_for_chars(text, chars.start, chars.end))};
  }

  void replace_text_in_range(std::optional<ui::Utf16Range> range, std::string_view text, ui::Window&,
                             ui::App&) override {
    auto root = editable();
    if (!root) return;
    // Plain typing means that the buffer is the target and no composition is under way. Only then
    // may insert_text serve all cursors; the other path replaces a single range.
    bool plain_typing = !root->query_takes_text() && !root->live_marked_range();
    if (plain_typing && !range) {
      root->insert_text(text);  // every cursor types, every selection is replaced
      return;
    }
    Rope current = root->input_text();
    CharRange selected = root->input_selected_range();
    // Some input methods name the selection explicitly. That is still typing, so it must not take
    // the path below, which would drop the extra cursors.
    if (plain_typing && *range == to_ui(utf16_range_for_chars(current, selected.start, selected.end))) {
      root->insert_text(text);
      return;
    }
    // The target is worked out before the mark is cleared, since without a given range it is the
    // marked text that gets replaced.
    CharRange target = replaced_range(*root, current, range);
    root->set_marked_range(std::nullopt);
    root->input_replace_range(target, text);
  }

  void replace_and_mark_text_in_range(std::optional<ui::Utf16Range> range, std::string_view text,
                                      std::optional<ui::Utf16Range>, ui::Window&, ui::App&) override {
    auto root = editable();
    if (!root) return;
    Rope current = root->input_text();
    // Clamping here gives the place where the text really lands, and the new mark is counted from
    // that start.
    CharRange target = clamped(replaced_range(*root, current, range), current.len_chars());
    root->input_replace_range(target, text);
    uint64_t n = count_chars(text);
    // The mark is set after the edit because it records the buffer's version; set earlier, it
    // would be stale at once. Two characters composed at offset 10 mark 10 to 12, and empty text
    // ends the composition.
    root->set_marked_range(n > 0 ? std::optional<CharRange>({target.start, target.start + n}) : std::nullopt);
  }

  void unmark_text(ui::Window&, ui::App&) override {
    if (auto root = root_.lock()) root->set_marked_range(std::nullopt);
  }

  // The cursor's row: the candidate window sits below the line being typed.
  std::optional<ui::Bounds> bounds_for_range(ui::Utf16Range, ui::Window&, ui::App&) override {
    auto root = root_.lock();
    if (!root) return std::nullopt;
    // cursor_line counts from 1, while display rows are looked up by a line counted from 0.
    uint64_t line = root->cursor_line > 0 ? root->cursor_line - 1 : 0;
    auto row = static_cast<float>(display_row_of_line(root->hidden_ranges(), line));
    auto first = static_cast<float>(root->first_row);
    // scroll_y is the whole distance scrolled, so the part covered by full rows is taken off to
    // leave the cut of the top row. With first row 10, scroll_y 185 and the cursor on row 12, y is
    // 84 + 36 - 5 = 115 below the origin. A cursor above the first row counts as being on it.
    float y = bounds_.origin.y + kTextTop + kRowHeight * std::max(row - first, 0.0f) -
              std::max(root->scroll_y - kRowHeight * first, 0.0f);
    return ui::Bounds{{bounds_.origin.x + kTextLeft, y}, {1.0f, kRowHeight}};
  }

  std::optional<size_t> character_index_for_point(ui::Point, ui::Window&, ui::App&) override {
    auto root = root_.lock();
    if (!root) return std::nullopt;
    // The point is not used: the answer is always the start of the selection, in UTF-16 units.
    return utf16_len_of_chars(root->input_text(), root->input_selected_range().start);
  }

  bool accepts_text_input(ui::Window&, ui::App&) override {
    auto root = root_.lock();
    return root && root->accepts_text_input();
  }

 private:
  // The root view when the current target may change now.
  std::shared_ptr<AppRoot> editable() const {
    auto root = root_.lock();
    if (!root) return nullptr;
    // An overlay's query can be typed into even when the buffer may not be edited.
    bool query = root->query_takes_text();
    return query || root->editing_allowed() ? root : nullptr;
  }

  // The given range, else the marked text, else the selection.
  static CharRange replaced_range(const AppRoot& root, const Rope& text, std::optional<ui::Utf16Range> range) {
    if (range) return char_range_for_utf16(text, range->start, range->end);
    if (auto marked = root.live_marked_range()) return *marked;
    return root.input_selected_range();
  }

  std::weak_ptr<AppRoot> root_;
  ui::Bounds bounds_;
};

// Invisible: while the root view has the focus it hands the window its input handler each frame.
class InputElement final : public ui::Element {
 public:
  InputElement(std::weak_ptr<AppRoot> root, ui::FocusHandle focus) : root_(std::move(root)), focus_(focus) {}
  ui::LayoutId request_layout(ui::Window& window, ui::App&) override { return window.layout().add({}, {}); }
  void prepaint(ui::Bounds, ui::Window&, ui::App&) override {}
  void paint(ui::Bounds bounds, ui::Window& window, ui::App&) override {
    window.handle_input(focus_, std::make_shared<RootInputHandler>(root_, bounds));
  }

 private:
  std::weak_ptr<AppRoot> root_;
  ui::FocusHandle focus_;
};

}  // namespace

// The text that all ranges here refer to. It follows the same choice as input_selected_range and
// input_replace_range, so the three must agree on when the query takes the text. Without an active
// buffer it is empty.
Rope AppRoot::input_text() const {
  if (query_takes_text()) return Rope(overlay_query().value_or(""));
  return active_index < buffers.size() ? active_buffer().rope() : Rope();
}

CharRange AppRoot::input_selected_range() const {
  if (query_takes_text()) {
    // A query without a selection reports an empty range at its cursor.
    auto [start, end] = query_selection().value_or(std::pair{query_head, query_head});
    return {start, end};
  }
  if (active_index >= buffers.size()) return {};
  std::vector<CharRange> selected = selection_ranges(active_buffer(), selections);
  // The platform knows one selection only, so with several the first one stands for them; with
  // none, it is an empty range at the cursor.
  if (!selected.empty()) return selected.front();
  uint64_t at = cursor_offset();
  return {at, at};
}

void AppRoot::input_replace_range(CharRange range, std::string_view text) {
  if (query_takes_text()) {
    edit_query_range(range.start, range.end, text);
    return;
  }
  // If the edit is refused, text, cursor and selections all stay as they are.
  if (!begin_edit()) return;
  Buffer& buffer = active_buffer_mut();
  CharRange r = clamped(range, buffer.char_count());
  buffer.edit(r.start, r.end, text);
  // The cursor goes behind the new text: replacing 5 to 8 with "ab" puts it at offset 7.
  Position after = buffer.position_of_offset(r.start + count_chars(text));
  cursor_line = after.line;
  cursor_column = after.column;
  // The other cursors and selections were placed in the old text, so they are dropped before
  // after_edit sees the new state.
  extra_cursors.clear();
  selections.clear();
  after_edit();
}

// An open overlay without a query takes no text at all; typing doesn't fall through to the buffer
// behind it.
bool AppRoot::accepts_text_input() const {
  if (overlay_kind() == OverlayKind::None) return editing_allowed();
  return overlay_query().has_value();
}

// Identifies what a mark was made in: the overlay and its query text, or the buffer with its
// version and path. Any later change to these makes the targets differ.
MarkedTarget AppRoot::marked_target() const {
  if (query_takes_text()) return {static_cast<uint8_t>(overlay_kind()), 0, 0, overlay_query().value_or("")};
  if (active_index >= buffers.size()) return {};
  const Buffer& buffer = active_buffer();
  return {static_cast<uint8_t>(OverlayKind::None), active_index, buffer.version(), buffer.path().native()};
}

// A mark is checked when it is read, so edits, tab switches and overlays need not clear it. The
// length check also rejects a mark that reaches past the present text.
std::optional<CharRange> AppRoot::live_marked_range() const {
  if (!marked_range || marked_range->target != marked_target()) return std::nullopt;
  uint64_t count = !query_takes_text() ? (active_index < buffers.size() ? active_buffer().char_count() : 0)
                                          : input_text().len_chars();
  if (marked_range->end > count) return std::nullopt;
  return CharRange{marked_range->start, marked_range->end};
}

void AppRoot::set_marked_range(std::optional<CharRange> range) {
  if (range) {
    // The target is taken at this moment, so the text must already be in its final state.
    marked_range = MarkedRange{range->start, range->end, marked_target()};
  } else {
    marked_range.reset();
  }
}

ui::AnyElement AppRoot::input_element() { return std::make_unique<InputElement>(weak_from_this(), focus_handle); }

}  // namespace vyr
