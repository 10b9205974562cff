#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "buffer/buffer.hpp"
#include "buffer/text_util.hpp"
#include "git/records.hpp"
#include "symbols/folds.hpp"
#include "symbols/outline.hpp"
#include "syntax/highlight_class.hpp"
#include "ui/div.hpp"

namespace vyr {

class AppRoot;

// The text size of the line numbers and of the code.
inline constexpr float kMinimalNumberSize = 10.5f;
inline constexpr float kMinimalTextSize = 13.5f;

// What the minimal layout draws, copied out of the window by the root render.
struct MinimalInput {
  float scroll_remainder = 0;
  float window_width = 0;
  const Buffer* buffer = nullptr;  // null without a tab
  std::string_view active_path;    // the tab key, for the caches
  std::string_view path_label;     // the key as shown
  uint64_t cursor_line = 1;
  uint64_t cursor_column = 1;
  std::span<const OutlineSymbol> symbols;
  uint64_t current_symbol = 0;
  uint64_t first_line = 0;              // the buffer line at the top display row
  uint64_t row_count = 0;               // display rows that fit
  std::span<const HiddenRange> hidden;  // lines inside closed folds, skipped as in the full layout
  std::span<const StyledRow> rows;      // colours of lines first_line.., from code_view's row source
  std::vector<CharRange> selections;
  std::span<const std::pair<uint64_t, LineMark>> line_marks;
  bool inline_blame = false;
  const BlameLine* cursor_blame = nullptr;
  bool soft_wrap = false;
  uint64_t line_chars = std::numeric_limits<uint64_t>::max();  // how many chars of a line are read to be drawn
  float number_width = 0;  // px of the file's largest line number in the number font
};

// Side margin and label width of the minimal layout in a window `window_width` px wide.
float minimal_margin(float window_width);
float minimal_label_width(float window_width);

// The 28 px title header: the workspace and the current symbol, centred.
ui::Div render_minimal_header(const std::filesystem::path& root, const std::string& symbol_name);

// The body below the header: information line, text column and footer.
ui::Div render_minimal_chrome(const MinimalInput& input, std::weak_ptr<AppRoot> root);

}  // namespace vyr
