#pragma once

// Building blocks shared by the overlays, the settings panel, the branch picker and the menus.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "overlays/line_input.hpp"
#include "ui/div.hpp"
#include "ui/text_element.hpp"

namespace vyr {

using Listener = std::function<void()>;

// The tinted layer over the whole window; a press on it (not on the card) runs `on_press`.
ui::Div overlay_backdrop(ui::Div card, Listener on_press);
// The card: presses inside it never reach the backdrop.
ui::Div overlay_card(ui::Div body, float width, float max_height);
// A list's rows, built only where the list shows them. Row i spans tops[i] to tops[i + 1] of the
// list's content; the last top is the height of every row together.
struct ListRows {
  std::vector<float> tops{0};
  std::function<ui::AnyElement(size_t)> build;

  size_t size() const { return tops.size() - 1; }
  bool empty() const { return size() == 0; }
};
// `count` rows `height` high.
ListRows uniform_rows(size_t count, float height, std::function<ui::AnyElement(size_t)> build);

// The scrolling list of rows, keeping row `selected` in view where the last frame put it.
ui::Div render_results_list(const ListRows& rows, const ui::Window& window, std::optional<size_t> selected,
                            ui::ScrollHandle scroll, float height);
// The query row: label, the input with its caret or selection, the right text.
ui::Div render_query_input(std::string_view label, const LineInput& input, std::string right_text,
                           Listener on_press_input);
// The footer bar.
ui::Div overlay_text(std::string left, std::string right);
ui::Div render_search_toggle(std::string label, std::string word, bool active, size_t index, Listener on_press);
// `text` with the chars at `positions` (sorted; counted from `offset`) drawn in `highlight`.
ui::Text label_with_match_runs(std::string text, std::string_view query, std::span<const uint64_t> positions,
                               uint64_t offset, ui::Hsla base, ui::Hsla highlight);
// Bytes start..end of `text` in `color`; a range that does not fit gives the whole text unstyled.
ui::Text label_with_range(std::string_view text, size_t start, size_t end, ui::Hsla color, bool emphasise);
ui::Div toggle_switch(bool on);
ui::Div query_caret_style(ui::Div element);
ui::Div settings_caret_style(ui::Div element);
ui::Div menu_separator_style(ui::Div element);

// A press of the left button that runs `listener`.
ui::Div& on_left_press(ui::Div& element, Listener listener);

}  // namespace vyr
