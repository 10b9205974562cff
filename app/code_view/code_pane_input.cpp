// The code pane's snapshot of the window: visible lines with their colours, cursors, folds,
// marks, blame and diagnostics of the active buffer.

#include <algorithm>
#include <filesystem>

#include "app_root/app_root.hpp"
#include "app_root/display_rows.hpp"
#include "code_view/code_view.hpp"

namespace vyr {
namespace {

// The minimap's samples, one copy per UI thread, reused while the same buffer is unchanged.
// Tab keys are relative and versions start at 0 in every window, so the window and its workspace
// are part of the key.
struct MinimapCell {
  uint64_t window = 0;
  std::filesystem::path workspace;
  std::string path;
  uint64_t version = kNoGeneration;
  std::shared_ptr<const std::vector<MinimapSample>> samples;
};

std::shared_ptr<const std::vector<MinimapSample>> minimap_samples(const AppRoot& root) {
  thread_local MinimapCell cell;
  const MinimapSummaryCache& cache = root.minimap_cache;
  if (cell.window != root.window_id() || cell.workspace != root.root || cell.path != cache.path ||
      cell.version != cache.version || !cell.samples) {
    cell = {root.window_id(), root.root, cache.path, cache.version,
            std::make_shared<const std::vector<MinimapSample>>(cache.samples)};
  }
  return cell.samples;
}

StyledRow row_segments(const HighlightCache& cache, bool current, uint64_t line, const std::string& text) {
  if (current && line >= cache.first_line && line < cache.end_line) return cache.rows[line - cache.first_line];
  if (text.empty()) return {};
  return {StyledSegment{text, HighlightClass::Plain}};
}

void add_visible_lines(const AppRoot& root, CodePaneInput& in) {
  const Buffer& buffer = root.active_buffer();
  std::vector<HiddenRange> ranges = root.hidden_ranges();
  uint64_t lines = buffer.line_count();
  bool current = root.highlight_cache.path == root.active_path() && root.highlight_cache.version == buffer.version();
  uint64_t end_row = std::min(in.first_visible_row + in.visible_row_count + 1, in.total_display_rows);
  for (uint64_t row = in.first_visible_row; row < end_row; ++row) {
    uint64_t line = line_of_display_row(ranges, row, lines);
    std::string text = buffer.line_text(line, root.line_chars_drawn);
    StyledRow segments = row_segments(root.highlight_cache, current, line, text);
    in.lines.push_back({line, buffer.line_start(line), std::move(text), buffer.line_len(line), std::move(segments)});
  }
  in.first_visible_line = line_of_display_row(ranges, in.first_visible_row, lines);
}

// Only folds that start on a drawn line: a long file has a fold for every block.
void add_visible_folds(const std::vector<FoldRange>& ranges, CodePaneInput& in) {
  if (in.lines.empty()) return;
  auto from = std::ranges::lower_bound(ranges, in.lines.front().line, {}, &FoldRange::start);
  for (auto f = from; f != ranges.end() && f->start <= in.lines.back().line; ++f) in.fold_ranges[f->start] = f->end;
}

}  // namespace

CodePaneInput code_pane_input(const AppRoot& root) {
  CodePaneInput in;
  in.scroll_remainder = std::max(root.scroll_y - static_cast<float>(root.first_row) * kRowHeight, 0.0f);
  in.cursor_line = root.cursor_line;
  in.cursor_column = root.cursor_column;
  in.first_visible_row = root.first_row;
  in.visible_row_count = root.visible_rows;
  in.soft_wrap = root.settings->editor.soft_wrap;
  in.show_minimap = root.settings->editor.show_minimap;
  if (root.active_index >= root.buffers.size()) return in;

  const Buffer& buffer = root.active_buffer();
  std::string path(root.active_path());
  in.total_display_rows = root.display_row_count();
  in.last_shown_row = std::min(in.first_visible_row + in.visible_row_count, in.total_display_rows);
  in.line_count = buffer.line_count();
  add_visible_lines(root, in);
  in.extra_cursors = root.extra_cursors;
  in.selections = selection_ranges(buffer, root.selections);
  if (root.fold_cache.path == path) add_visible_folds(root.fold_cache.ranges, in);
  if (auto folded = root.folded_lines.find(path); folded != root.folded_lines.end()) in.folded_lines = folded->second;
  in.line_marks.insert(root.line_marks.begin(), root.line_marks.end());
  in.blame_lines = root.blame_lines;
  if (const auto* found = root.diagnostics.find(root.document_uri(root.active_index))) {
    in.diagnostics = *found;
  }
  in.minimap_samples = minimap_samples(root);
  in.minimap_step = minimap_lines_per_row(in.line_count);
  return in;
}

}  // namespace vyr
