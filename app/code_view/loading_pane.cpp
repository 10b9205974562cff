/*
 * Builds the centred placeholder for a file being loaded, with its title and a size in decimal
 * units.
 */
#include "code_view/loading_pane.hpp"

#include <array>
#include <cstdio>

#include "theme/palette.hpp"

namespace vyr {
namespace {

std::string size_text(uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  constexpr std::array<const char*, 4> kUnits{"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1000.0;
  size_t unit = 0;
  // The limit is 999.95 because one decimal would round it up to "1000.0": 999,950 bytes becomes
  // "1.0 MB", while 999,900 stays "999.9 KB". The second condition stops at TB, so larger sizes
  // just show a bigger number.
  while (value >= 999.95 && unit + 1 < kUnits.size()) {
    value /= 1000.0;
    ++unit;
  }
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f %s", value, kUnits[unit]);
  return text.data();
}

}  // namespace

std::string loading_text(std::string_view title, uint64_t bytes) {
  return "Loading " + std::string(title) + " (" + size_text(bytes) + ")…";
}

ui::Div render_loading_pane(std::string_view title, uint64_t bytes) {
  ui::Div pane = ui::div();
  pane.id("file-loading")
      .flex_col()
      .basis(0)
      .grow(1)
      .shrink(1)
      .min_w(0)
      .min_h(0)
      .h_full()
      .items_center()
      .justify_center()
      .bg(theme::color_background())
      .text_color(theme::color_muted())
      .child(loading_text(title, bytes));
  return pane;
}

}  // namespace vyr
