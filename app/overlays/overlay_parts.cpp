/*
 * Builds the overlay pieces that take what they show as arguments: backdrop, card, query row,
 * footer, result list, labels and switches. The result list is the involved part: it moves the
 * scroll offset to the selected row, works out which rows that offset shows, builds just those and
 * a small margin, and fills the rest with spacers of equal height. The labels split text into
 * coloured runs measured in bytes, while cursor and match positions count chars, so the code
 * converts between the two.
 */
#include "overlays/overlay_parts.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "search/search_state.hpp"
#include "theme/palette.hpp"
#include "theme/theme_mode.hpp"

namespace vyr {
namespace {

ui::Hsla role(Hsla (*color)()) { return color(); }

ui::Hsla black(uint8_t alpha) { return hsla_from_rgba(alpha); }

// The chars first..last of `text`.
std::string char_slice(std::string_view text, uint64_t first, uint64_t last) {
  // `first` must not exceed `last`, or the unsigned length wraps and the slice runs to the end of
  // the text. Indexes past the last char give the text's size, so the slice just ends there.
  const size_t from = utf8_byte_offset(text, first);
  return std::string(text.substr(from, utf8_byte_offset(text, last) - from));
}

// The end of the text counts as a boundary, a position beyond it does not; inside, a byte of the
// form 10xxxxxx continues a char.
bool is_char_boundary(std::string_view text, size_t at) {
  return at == text.size() || (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80);
}

}  // namespace

ui::Div& on_left_press(ui::Div& element, Listener listener) {
  return element.on_mouse_down(ui::MouseButton::Primary, [listener = std::move(listener)](
                                                             const ui::MouseDownEvent&, ui::Window& window, ui::App&) {
    // The press stops here after the listener has run, so no element behind this one handles it
    // too. The listener must be callable; an empty lambda is the way to swallow a press.
    listener();
    window.stop_propagation();
  });
}

ui::Div overlay_backdrop(ui::Div card, Listener on_press) {
  ui::Div backdrop = ui::div();
  backdrop.id("overlay-backdrop")
      .absolute()
      .inset(0)
      .flex_row()
      .items_start()
      .justify_center()
      .padding_top(76)
      .bg(hsla_from_rgba(0x14100817))
      .child(std::move(card));
  on_left_press(backdrop, std::move(on_press));
  return backdrop;
}

ui::Div overlay_card(ui::Div body, float width, float max_height) {
  ui::Div card = ui::div();
  card.id("overlay-card")
      .flex_col()
      .w(width)
      .max_w(ui::pct(100))
      .max_h(max_height)
      .bg(role(theme::color_background))
      .border(0.5)
      .border_color(role(theme::color_border))
      .rounded(6)
      .overflow_x_hidden()
      .overflow_y_scroll()
      .shadow({black(0x38), {0, 18}, 50, 0})
      .shadow({black(0x14), {0, 4}, 12, 0})
      .child(std::move(body));
  // Does nothing but stop the press, which would otherwise reach the backdrop and close the
  // overlay.
  on_left_press(card, [] {});
  return card;
}

ListRows uniform_rows(size_t count, float height, std::function<ui::AnyElement(size_t)> build) {
  // One more top than there are rows: 3 rows of 24 give 0, 24, 48, 72. Row i thus spans tops[i] to
  // tops[i + 1], the last entry is the total height, and even an empty list has one entry to read.
  ListRows rows{.tops = std::vector<float>(count + 1), .build = std::move(build)};
  for (size_t i = 0; i <= count; ++i) rows.tops[i] = height * static_cast<float>(i);
  return rows;
}

namespace {

constexpr float kListPadding = 4;
// Rows built beyond each edge of the view; a scroll redraws before it is shown, so the margin
// only covers rounding at the edges.
constexpr size_t kListRowMargin = 2;

// The row that holds content position `y`.
size_t row_at(const ListRows& rows, float y) {
  // With tops 0, 24, 48, 72, y = 30 finds 48 as the first larger top and returns row 1. A negative
  // y gives row 0, and y = 100 gives 3, one past the last row, so callers must not use the result
  // as an index unchecked.
  const auto after = std::ranges::upper_bound(rows.tops, y);
  return after == rows.tops.begin() ? 0 : std::min(static_cast<size_t>(after - rows.tops.begin() - 1), rows.size());
}

// Shifts the offset so the selected row lies inside a view `view` high. Only this frame's rows and
// height decide: on the first frame after an overlay opens or its list is replaced, the last
// frame's bounds belong to another list, or to none.
void keep_in_view(const ListRows& rows, std::optional<size_t> selected, float view, ui::ScrollHandle& scroll) {
  // Without a valid selection the offset stays where scrolling left it.
  if (!selected || *selected >= rows.size()) return;
  // The first and the last row bring the list's padding along.
  const bool first = *selected == 0, last = *selected + 1 == rows.size();
  const float top = first ? 0 : kListPadding + rows.tops[*selected];
  const float bottom = kListPadding + rows.tops[*selected + 1] + (last ? kListPadding : 0);
  // The handle stores the offset as negative when scrolled down, so it is negated here and again
  // when written back. With ten rows of 24, a view of 100 and offset 0, row 4 spans 100 to 124;
  // its bottom is out of view, so the offset becomes 24. A row already in view changes nothing.
  float offset = -scroll.offset().y;
  if (top < offset) offset = top;
  else if (bottom > offset + view) offset = bottom - view;
  scroll.set_offset({scroll.offset().x, -offset});
}

ui::Div list_spacer(float height) { return std::move(ui::div().flex_none().h(height)); }

}  // namespace

ui::Div render_results_list(const ListRows& rows, const ui::Window& window, std::optional<size_t> selected,
                            ui::ScrollHandle scroll, float height) {
  // The rows the list can show at the offset it will be clamped to, whatever its height turns out.
  const float max_height = std::max(height - 150, 0.0f);
  // `tops` must hold at least one entry, as uniform_rows ensures.
  const float content = rows.tops.back() + 2 * kListPadding;
  float shown = std::min(content, max_height);
  // A card that holds more than the list leaves it less than that; the last frame tells how much
  // less when it drew this list at this height.
  if (const auto last = window.bounds_of("overlay-results"); last && last->size.height > 0)
    shown = std::min(shown, last->size.height);
  // Must come before the offset is read below, so that the rows built are those around the
  // selection.
  keep_in_view(rows, selected, shown, scroll);
  // The inner max keeps the upper limit from falling below 0, which std::clamp does not allow.
  const float offset = std::clamp(-scroll.offset().y, 0.0f, std::max(content - shown, 0.0f));
  // The list's top padding is subtracted because `tops` starts below it. For 200 rows of 24 in a
  // view of 450 at offset 2400, rows 99 to 118 are visible; the margin widens that to 97 up to,
  // but not including, 121.
  size_t first = row_at(rows, offset - kListPadding), end = row_at(rows, offset + shown - kListPadding) + 1;
  // Tested before subtracting, as the unsigned index would wrap near the top of the list.
  first = first > kListRowMargin ? first - kListRowMargin : 0;
  end = std::min(end + kListRowMargin, rows.size());
  first = std::min(first, end);

  ui::Div list = ui::div();
  list.id("overlay-results")
      .flex_col()
      .padding_top(kListPadding)
      .padding_bottom(kListPadding)
      .max_h(max_height)
      .overflow_y_scroll()
      .track_scroll(std::move(scroll))
      .child(list_spacer(rows.tops[first]));
  // The spacers stand in for the rows left out, so the content keeps its full height and the
  // scroll range stays right. This holds only if each built row is as high as its `tops` say.
  for (size_t i = first; i < end; ++i) list.child(rows.build(i));
  if (end < rows.size()) list.child(list_spacer(rows.tops.back() - rows.tops[end]));
  return list;
}

ui::Div query_caret_style(ui::Div element) {
  element.w(1.5).h(15).flex_none().bg(role(theme::color_accent));
  return element;
}

ui::Div settings_caret_style(ui::Div element) {
  element.w(1.5).h(14).flex_none().bg(role(theme::color_accent));
  return element;
}

ui::Div menu_separator_style(ui::Div element) {
  element.h(1).margin_y(3).margin_x(6).bg(role(theme::color_border));
  return element;
}

namespace {

// A stretch of the query that gives way to the count beside it: a long query ends in "…".
ui::Div query_piece() { return std::move(ui::div().shrink(1).min_w(0).overflow_hidden().text_ellipsis()); }

}  // namespace

ui::Div render_query_input(std::string_view label, const LineInput& input, std::string right_text,
                           Listener on_press_input) {
  // Head and anchor are clamped to this count below, since they are stored apart from the text and
  // could point past its end.
  const uint64_t n = count_chars(input.text);
  ui::Div field = ui::div();
  field.id("overlay-query")
      .flex_row()
      .grow(1)
      .shrink(1)
      .min_w(0)
      .overflow_hidden()
      .text_size(13)
      .items_center()
      .text_color(role(theme::color_text));
  if (auto selection = input.selection()) {
    const uint64_t lo = std::min(selection->first, n), hi = std::min(selection->second, n);
    std::string chosen = char_slice(input.text, lo, hi);
    // Styled runs are measured in bytes, so this is the size of the slice and not hi - lo.
    const size_t len = chosen.size();
    field.child(query_piece().child(char_slice(input.text, 0, lo)))
        .child(query_piece().child(
            ui::styled_text(std::move(chosen), {{.len = len, .background = role(theme::color_accent_bg)}})))
        .child(query_piece().child(char_slice(input.text, hi, n)));
  } else if (input.text.empty()) {
    field.child(query_caret_style(ui::div()))
        .child(ui::div().text_color(role(theme::color_muted)).child("type to search…  (↑↓ select, ↵ open, esc close)"));
  } else {
    const uint64_t head = std::min(input.head, n);
    field.child(query_piece().child(char_slice(input.text, 0, head)))
        .child(query_caret_style(ui::div()))
        .child(query_piece().child(char_slice(input.text, head, n)));
  }
  // The press ends at the field, so the card's own listener does not see it.
  on_left_press(field, std::move(on_press_input));

  ui::Div row = ui::div();
  row.flex_row()
      .items_center()
      .gap(10)
      .padding_y(10)
      .padding_x(14)
      .border_bottom(0.5)
      .border_color(role(theme::color_border))
      .bg(role(theme::color_surface))
      .child(ui::div()
                 .text_size(12)
                 .font_weight(ui::FontWeight::Semibold)
                 .text_color(role(theme::color_accent))
                 .child(std::string(label)))
      .child(std::move(field))
      .child(ui::div().flex_none().text_size(10).text_color(role(theme::color_muted)).child(std::move(right_text)));
  return row;
}

ui::Div overlay_text(std::string left, std::string right) {
  ui::Div bar = ui::div();
  bar.flex_row()
      .items_center()
      .padding_y(6)
      .padding_x(14)
      .gap(14)
      .border_top(0.5)
      .border_color(role(theme::color_border))
      .bg(role(theme::color_surface))
      .text_size(10)
      .text_color(role(theme::color_muted))
      .child(ui::div().grow(1).shrink(1).min_w(0).overflow_hidden().text_ellipsis().child(std::move(left)))
      .child(ui::div().flex_none().child(std::move(right)));
  return bar;
}

ui::Div render_search_toggle(std::string label, std::string word, bool active, size_t index, Listener on_press) {
  ui::Div toggle = ui::div();
  toggle.id(ui::ElementId("search-toggle", index))
      .flex_row()
      .items_center()
      .gap(5)
      .padding_y(2)
      .padding_x(7)
      .rounded(4)
      .border(0.5)
      .border_color(role(active ? theme::color_accent : theme::color_faint))
      .bg(role(active ? theme::color_accent_bg : theme::color_surface))
      .text_color(role(active ? theme::color_accent : theme::color_muted))
      .child(ui::div().font_weight(ui::FontWeight::Semibold).child(std::move(label)))
      .child(ui::div().text_size(10).child(std::move(word)));
  on_left_press(toggle, std::move(on_press));
  return toggle;
}

// `positions` must be sorted ascending for the binary search and count chars of the whole string
// the label was cut from; `offset` is the number of the label's first char in it. For
// "src/main.cpp" the name label has offset 4, so position 5 colours its "a".
ui::Text label_with_match_runs(std::string text, std::string_view query, std::span<const uint64_t> positions,
                               uint64_t offset, ui::Hsla base, ui::Hsla highlight) {
  std::vector<ui::StyledRun> runs;
  // A blank query highlights nothing, whatever `positions` holds.
  const bool highlights = !search::is_blank(query);
  uint64_t index = offset;
  for (size_t at = 0; at < text.size(); ++index) {
    // Steps over a whole UTF-8 char, so no run ends inside one.
    size_t next = at + 1;
    while (next < text.size() && !is_char_boundary(text, next)) ++next;
    const bool matched = highlights && std::ranges::binary_search(positions, index);
    ui::StyledRun run{.len = next - at, .color = matched ? highlight : base};
    if (matched) run.weight = ui::FontWeight::Semibold;
    // Neighbouring chars of the same look share a run: "main" with "a" and "i" matched becomes
    // three runs of 1, 2 and 1 bytes.
    if (!runs.empty() && runs.back().color == run.color && runs.back().weight == run.weight) {
      runs.back().len += run.len;
    } else {
      runs.push_back(run);
    }
    at = next;
  }
  return ui::styled_text(std::move(text), std::move(runs));
}

// The label shows only the bytes from `start` up to `end`: "foo(bar)" with 4 and 7 shows "bar".
ui::Text label_with_range(std::string_view text, size_t start, size_t end, ui::Hsla color, bool emphasise) {
  // A range that is reversed, runs past the text or cuts a char falls back to the whole text
  // without styling. The order of the tests matters little, but all must pass before the length is
  // subtracted below.
  if (start > end || end > text.size() || !is_char_boundary(text, start) || !is_char_boundary(text, end)) {
    return ui::text(std::string(text));
  }
  ui::StyledRun run{.len = end - start, .color = color};
  if (emphasise) {
    run.weight = ui::FontWeight::Semibold;
    run.background = role(theme::color_accent_bg);
  }
  return ui::styled_text(std::string(text.substr(start, end - start)), {run});
}

ui::Div toggle_switch(bool on) {
  ui::Div knob = ui::div();
  // The track is 36 wide and the knob 16, so left 18 when on leaves the same gap of 2 at the right
  // as left 2 does when off.
  knob.absolute().top(2).left(on ? 18 : 2).w(16).h(16).rounded(8).bg(role(theme::color_background));
  ui::Div track = ui::div();
  track.relative()
      .w(36)
      .h(20)
      .flex_none()
      .rounded(10)
      .bg(on ? role(theme::color_accent) : theme::color_faint_for(theme::theme_is_dark()))
      .child(std::move(knob));
  return track;
}

}  // namespace vyr
