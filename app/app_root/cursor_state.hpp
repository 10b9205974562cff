#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "buffer/buffer.hpp"
#include "buffer/editing_state.hpp"

namespace vyr {

// The text a marked range indexes: the active buffer (tab, version, path) or an overlay's query
// (kind, text). A range whose target no longer matches is stale and never replaced.
struct MarkedTarget {
  uint8_t overlay = 0;
  uint64_t tab = 0;
  uint64_t version = 0;
  std::string key;  // the buffer's path or the query's text
  friend bool operator==(const MarkedTarget&, const MarkedTarget&) = default;
};

// A char range [start, end) of the text-input target.
struct MarkedRange {
  uint64_t start = 0;
  uint64_t end = 0;
  MarkedTarget target;
  friend bool operator==(const MarkedRange&, const MarkedRange&) = default;
};

// Cursor, selections and scrolling of the active buffer.
struct CursorState {
  uint64_t cursor_line = 1;
  uint64_t cursor_column = 1;
  std::vector<Position> extra_cursors;
  std::vector<Selection> selections;
  std::optional<Position> drag_anchor;
  std::optional<MarkedRange> marked_range;
  uint64_t first_row = 0;
  uint64_t visible_rows = 43;  // until the first render measures the window
  // How many chars of a line the rows can show (`drawn_line_chars` times the scale below); views
  // read no more of a line.
  uint64_t line_chars_drawn = uint64_t{1} << 16;
  // Grows while rows of the file at `line_chars_path` run out of text before they are filled
  // (chars narrower than the code font's cell, long runs of spaces); starts over for another file.
  std::string line_chars_path;
  uint64_t line_chars_scale = 1;
  uint64_t line_chars_drawn_scale = 1;  // the scale of the frame being drawn
  float scroll_y = 0.0f;
  std::map<std::string, std::set<uint64_t>> folded_lines;  // path -> 0-based fold starts
};

}  // namespace vyr
