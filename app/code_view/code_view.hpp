#pragma once

// The editing area of the full layout: one row per visible display row, the position footer
// and the minimap. Built from a snapshot of the window; it changes no state.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app_root/caches_state.hpp"
#include "buffer/buffer.hpp"
#include "buffer/text_util.hpp"
#include "git/records.hpp"
#include "lsp/records.hpp"
#include "symbols/folds.hpp"
#include "syntax/highlight_class.hpp"
#include "ui/div.hpp"

namespace vyr {

class AppRoot;

// The size of the code text, in the code font.
inline constexpr float kCodeTextSize = 12.0f;

// One visible buffer line with what is drawn on it.
struct CodeLine {
  uint64_t line = 0;        // 0-based buffer line
  uint64_t start_char = 0;  // char offset of the line's first char in the buffer
  std::string text;         // without the line break; only as much as can be drawn
  uint64_t chars = 0;       // of the whole line
  StyledRow segments;       // highlighted runs; their texts join back to `text`
};

// Everything the code pane draws, copied out of the window by the root render.
struct CodePaneInput {
  float scroll_remainder = 0.0f;  // px, max(scroll offset - first visible row * 18, 0)
  std::vector<CodeLine> lines;    // the visible lines, in display order
  uint64_t cursor_line = 1;       // 1-based
  uint64_t cursor_column = 1;     // 1-based
  uint64_t first_visible_row = 0;
  uint64_t visible_row_count = 0;
  uint64_t total_display_rows = 0;
  uint64_t last_shown_row = 0;  // min(first visible row + visible rows, total display rows)
  uint64_t first_visible_line = 0;
  std::vector<Position> extra_cursors;
  std::vector<CharRange> selections;         // non-empty char ranges [start, end)
  std::map<uint64_t, uint64_t> fold_ranges;  // start line -> end line, 0-based
  std::set<uint64_t> folded_lines;           // folded start lines, 0-based
  std::map<uint64_t, LineMark> line_marks;   // 1-based line -> mark
  std::vector<BlameLine> blame_lines;
  std::vector<Diagnostic> diagnostics;  // of the active document
  bool soft_wrap = false;
  bool show_minimap = true;
  uint64_t line_count = 1;
  // Minimap samples and the lines each one stands for.
  std::shared_ptr<const std::vector<MinimapSample>> minimap_samples;
  uint64_t minimap_step = 1;
};

// The snapshot of the active buffer's view; reads the highlight and minimap caches as they are.
CodePaneInput code_pane_input(const AppRoot& root);

// The pane: rows and footer in a column, the minimap on the right. `root` is for the pointer
// listeners of rows and minimap.
ui::Div render_code_pane(const CodePaneInput& input, std::weak_ptr<AppRoot> root);

}  // namespace vyr
