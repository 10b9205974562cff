// The query of the shown overlay, the one cursor all queries share, and the keys an open overlay
// takes. Which query, which row and what Enter does are the shown overlay's own.

#include <algorithm>

#include "app_root/app_root.hpp"
#include "base/utf8.hpp"

namespace vyr {
namespace {

// The shown overlay's query, nullptr when it has none; const or not, as the root is.
template <class Root>
auto shown_query(Root& root) {
  using Query = std::conditional_t<std::is_const_v<Root>, const std::string*, std::string*>;
  // Both branches have to return the same type for the visit to compile, so the lambda names Query
  // itself. A const root yields a const string pointer and a mutable root one that can be edited
  // in place.
  return std::visit(
      [&root](auto& shown) -> Query {
        if constexpr (HasQuery<std::remove_cvref_t<decltype(shown)>>) {
          return shown.query_text(root);
        } else {
          return nullptr;
        }
      },
      root.overlay);
}

// The selected row of the overlays that list rows.
uint64_t* selected_row(AppRoot& root) {
  // The pointer leads into the overlay object now held by the variant. Replacing the overlay ends
  // that object, so use the pointer at once and don't keep it.
  return std::visit(
      [](auto& shown) -> uint64_t* {
        if constexpr (HasRows<std::remove_cvref_t<decltype(shown)>>) {
          return &shown.row;
        } else {
          return nullptr;
        }
      },
      root.overlay);
}

// What follows an edit of the shown query: the overlay's own step, then a list that filters by
// the query starts again at its first row.
void after_query_edit(AppRoot& root) {
  std::visit(
      [&root](auto& shown) {
        using Shown = std::remove_cvref_t<decltype(shown)>;
        // The row goes back to 0 before the overlay's own step runs, so a step that reads or sets
        // the row starts from the first one.
        if constexpr (HasRows<Shown>) shown.row = 0;
        if constexpr (requires { shown.after_query_edit(root); }) shown.after_query_edit(root);
      },
      root.overlay);
}

}  // namespace

std::optional<std::string> AppRoot::overlay_query() const {
  const std::string* query = shown_query(*this);
  // No value means the overlay has no query at all, which callers must tell apart from a query
  // that is still empty.
  if (!query) return std::nullopt;
  return *query;
}

std::optional<LineInput> AppRoot::query_input() const {
  auto text = overlay_query();
  if (!text) return std::nullopt;
  // This is a snapshot. Moving its cursor changes nothing on the root until the caller writes head
  // and anchor back to query_head and query_anchor.
  return LineInput{.anchor = query_anchor, .text = std::move(*text), .head = query_head};
}

std::optional<std::pair<uint64_t, uint64_t>> AppRoot::query_selection() const {
  auto input = query_input();
  return input ? input->selection() : std::nullopt;
}

void AppRoot::select_all_query() {
  auto input = query_input();
  if (!input) return;
  // The first call drops any old anchor and puts the head at 0; the second extends from there,
  // leaving the anchor at 0 and the head behind the last character.
  input->set_cursor(0, false);
  input->set_cursor(count_chars(input->text), true);
  query_anchor = input->anchor;
  query_head = input->head;
  redraw();
}

void AppRoot::edit_query_range(uint64_t start, uint64_t end, std::string_view text) {
  std::string* query = shown_query(*this);
  if (!query) return;
  const uint64_t n = count_chars(*query);
  // The ends may come in either order and past the text. In "héllo", 4 and 1 become lo 1 and hi 4,
  // which are bytes 1 to 5 because é takes two; replacing them with "a" gives "hao" with the head
  // at 2.
  const uint64_t lo = std::min(std::min(start, end), n);
  const uint64_t hi = std::min(std::max(start, end), n);
  const size_t from = utf8_byte_offset(*query, lo);
  query->replace(from, utf8_byte_offset(*query, hi) - from, text);
  query_head = lo + count_chars(text);
  query_anchor.reset();
  after_query_edit(*this);
  // Clamping comes last because the edit, or the overlay's own step, may have left fewer rows than
  // before.
  clamp_overlay_selection();
  redraw();
}

bool AppRoot::query_takes_text() const {
  return std::visit([](const auto& shown) { return !KeepsEditorInput<std::remove_cvref_t<decltype(shown)>>; }, overlay);
}

void AppRoot::type_into_query(std::string_view text) {
  auto selection = query_selection();
  // Without a selection the range is empty at the head, so the text is inserted there instead of
  // replacing something.
  auto [start, end] = selection.value_or(std::pair{query_head, query_head});
  edit_query_range(start, end, text);
}

void AppRoot::paste_into_query(std::string_view text) {
  // A query is a single line, so each line break character turns into a space; "a\r\nb" therefore
  // gets two.
  std::string flat(text);
  std::ranges::replace_if(
      flat, [](char c) { return c == '\n' || c == '\r'; }, ' ');
  type_into_query(flat);
}

void AppRoot::handle_overlay_key_down(const ui::Keystroke& keystroke) {
  const std::string& key = keystroke.key;
  const bool shift = keystroke.modifiers.shift;
  if (key == "escape") {
    // Escape undoes one layer per press: first the focus on the branch preview, then an open
    // context menu, and only then the overlay itself.
    auto* picker_state = std::get_if<BranchPickerOverlay>(&overlay) ? &branch_preview : nullptr;
    if (picker_state && picker_state->preview_focus) {
      picker_state->preview_focus = false;
    } else if (context_menu) {
      context_menu.reset();
    } else {
      overlay = NoOverlay{};
    }
    redraw();
    return;
  }
  // The branch picker sees the key before the shared handling below, but after Escape. Whatever it
  // takes moves neither the row nor the query cursor.
  if (handle_branch_picker_key(keystroke)) return;
  if (key == "up") {
    if (uint64_t* row = selected_row(*this); row && *row > 0) --*row;
    if (std::holds_alternative<BranchPickerOverlay>(overlay)) preview_selected_branch();
    redraw();
    return;
  }
  if (key == "down") {
    // The count is taken at this moment, and leaving on 0 keeps n - 1 from wrapping around. With 5
    // rows, row 4 stays at 4, since the selection doesn't wrap to the top.
    const uint64_t n = overlay_row_count();
    uint64_t* row = selected_row(*this);
    if (n == 0 || !row) return;
    *row = std::min(*row + 1, n - 1);
    if (std::holds_alternative<BranchPickerOverlay>(overlay)) preview_selected_branch();
    redraw();
    return;
  }
  if (key == "enter" || key == "return") {
    // Confirming may replace the overlay, so nothing after it may touch the old one.
    confirm_overlay_row();
    return;
  }
  auto input = query_input();
  if (!input) return;
  if (key == "backspace" || key == "delete") {
    // A selection goes as a whole with either key. Otherwise one character is removed before or
    // after the head, and the bounds checks make both keys do nothing at their end of the text.
    if (auto selection = input->selection()) {
      edit_query_range(selection->first, selection->second, "");
    } else if (key == "backspace" && input->head > 0) {
      edit_query_range(input->head - 1, input->head, "");
    } else if (key == "delete" && input->head < count_chars(input->text)) {
      edit_query_range(input->head, input->head + 1, "");
    }
    return;
  }
  if (key == "left" || key == "right") {
    input->move_cursor(key == "right", shift);
  } else if (key == "home" || key == "end") {
    input->set_cursor(key == "home" ? 0 : count_chars(input->text), shift);
  } else {
    return;
  }
  // Only cursor keys get here; the edits above have already set head and anchor through
  // edit_query_range.
  query_head = input->head;
  query_anchor = input->anchor;
  redraw();
}

}  // namespace vyr
