// The language caches of the active buffer: syntax tree, outline, folds and visible-row colours.
// Each is keyed by what it was computed for and recomputed only when that changes.

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "app_root/app_root.hpp"
#include "app_root/parse_job.hpp"
#include "syntax/grammar.hpp"
#include "syntax/tree_highlight.hpp"
#include "syntax/ts_handles.hpp"

namespace vyr {
namespace {

// Up to this size a keystroke's re-parse and outline fit in a frame on the UI thread. Longer
// texts are parsed on the pool; until the result arrives the buffer's edited tree still
// colours the visible rows, and the outline shows the previous version.
constexpr uint64_t kSyncParseBytes = 16 * 1024;

bool is_current(const AppRoot& root, std::string_view path, uint64_t version) {
  return root.active_index < root.buffers.size() && root.active_path() == path &&
         root.active_buffer().version() == version;
}

ParseJob parse_job_of(const AppRoot& root) {
  const Buffer& buffer = root.active_buffer();
  return {std::string(root.active_path()), buffer.version(), buffer.language(), buffer.rope(),
          copy_tree(buffer.tree())};
}

void apply_parse_result(AppRoot& root, ParseResult result) {
  root.active_buffer_mut().set_tree(copy_tree(result.tree.get()));
  root.outline_cache = {result.path, result.version, std::move(result.symbols)};
  root.parse_cache = {std::move(result.path), result.version, std::move(result.text),
                      std::move(result.tree)};
  // Rows coloured meanwhile came from the edited previous tree.
  root.highlight_cache.version = kNoGeneration;
}

void start_background_parse(AppRoot& root) {
  if (root.parse_in_flight) {
    return;  // its completion starts the next one
  }
  root.parse_in_flight = true;
  // std::function needs copyable callables; the job holds an owned tree.
  auto job = std::make_shared<ParseJob>(parse_job_of(root));
  root.app().spawn_background<std::shared_ptr<ParseResult>>(
      [job] { return std::make_shared<ParseResult>(run_parse_job(std::move(*job))); },
      [weak = root.weak_from_this()](std::shared_ptr<ParseResult> result, ui::App&) {
        const auto owner = weak.lock();
        if (!owner) {
          return;
        }
        owner->parse_in_flight = false;
        if (is_current(*owner, result->path, result->version)) {
          apply_parse_result(*owner, std::move(*result));
          owner->refresh_outline();
          owner->redraw();
        } else {
          owner->ensure_syntax_tree();  // the text moved on while it was parsed
        }
      });
}

bool needs_parse(const AppRoot& root) {
  return root.active_index < root.buffers.size() &&
         !(root.parse_cache.path == root.active_path() &&
           root.parse_cache.version == root.active_buffer().version());
}

// Byte offset where buffer line `line` starts (line < line count).
uint64_t line_start_byte(const Rope& rope, uint64_t line) {
  return rope.char_to_byte(rope.line_to_char(line));
}

// Lines [first, end) of the buffer, coloured from its tree when it has one. Only the window's
// bytes are copied; the line starts come from the rope, so nothing scans the whole text.
std::vector<StyledRow> highlight_window(const Buffer& buffer, uint64_t first, uint64_t end) {
  const Rope& rope = buffer.rope();
  const uint64_t lines = rope.len_lines();
  const uint64_t from = std::min(first, lines);
  const uint64_t to = std::clamp(end, from, lines);
  std::vector<StyledRow> rows;
  if (from < to) {
    const uint64_t start_byte = line_start_byte(rope, from);
    // The next line's start too, so the window's last line keeps a lone CR that ends it.
    std::vector<uint64_t> starts;
    for (uint64_t line = from; line < std::min(to + 1, lines); ++line) {
      starts.push_back(line_start_byte(rope, line) - start_byte);
    }
    const uint64_t end_char = to < lines ? rope.line_to_char(to) : rope.len_chars();
    const std::string text = rope.slice(rope.line_to_char(from), end_char);
    const TSTree* tree = buffer.tree();
    rows = tree != nullptr ? highlight_lines_with_tree(text, start_byte, starts,
                                                       ts_tree_root_node(tree), buffer.language(),
                                                       0, to - from)
                           : highlight_lines_lexically(text, starts, buffer.language(), 0, to - from);
  }
  rows.resize(end > first ? end - first : 0);  // lines past the end are empty rows
  return rows;
}

}  // namespace

void AppRoot::ensure_syntax_tree() {
  if (!needs_parse(*this)) {
    return;
  }
  const Buffer& buffer = active_buffer();
  if (buffer.rope().len_bytes() <= kSyncParseBytes || grammar_for(buffer.language()) == nullptr) {
    apply_parse_result(*this, run_parse_job(parse_job_of(*this)));
  } else {
    start_background_parse(*this);
  }
}

void AppRoot::ensure_outline() {
  if (active_index >= buffers.size()) {
    return;
  }
  if (outline_cache.path != active_path() || outline_cache.version != active_buffer().version()) {
    ensure_syntax_tree();
  }
}

void AppRoot::refresh_outline() {
  ensure_outline();
  const auto& symbols = outline_cache.symbols;
  // Symbols are sorted by line: the last one starting at or above the cursor holds it.
  const auto after = std::ranges::upper_bound(symbols, cursor_line, {}, &OutlineSymbol::line);
  current_symbol = after == symbols.begin() ? 0 : static_cast<uint64_t>(after - symbols.begin() - 1);
}

void AppRoot::ensure_fold_ranges() {
  // Keyed by the outline it came from, which trails the buffer while a background parse runs.
  if (fold_cache.path == outline_cache.path && fold_cache.version == outline_cache.version) {
    return;
  }
  fold_cache = {outline_cache.path, outline_cache.version, fold_ranges(outline_cache.symbols)};
}

const std::set<uint64_t>& AppRoot::active_folded_lines() const {
  static const std::set<uint64_t> kNone;
  const auto found = folded_lines.find(std::string(active_path()));
  return found != folded_lines.end() ? found->second : kNone;
}

std::vector<HiddenRange> AppRoot::hidden_ranges() const {
  return vyr::hidden_ranges(fold_cache.ranges, active_folded_lines());
}

void AppRoot::invalidate_language_caches() {
  outline_cache = {};
  parse_cache = {};
  highlight_cache = {};
  minimap_cache = {};
  if (git_generation < std::numeric_limits<uint64_t>::max()) {
    ++git_generation;
  }
}

const std::vector<StyledRow>& AppRoot::highlighted_rows(uint64_t first, uint64_t end) {
  const uint64_t version = active_index < buffers.size() ? active_buffer().version() : kNoGeneration;
  HighlightCache& cache = highlight_cache;
  if (cache.path == active_path() && cache.version == version && cache.first_line == first &&
      cache.end_line == end) {
    return cache.rows;
  }
  ensure_syntax_tree();
  cache.rows = active_index < buffers.size() ? highlight_window(active_buffer(), first, end)
                                             : std::vector<StyledRow>(end > first ? end - first : 0);
  cache.path = active_path();
  cache.version = version;
  cache.first_line = first;
  cache.end_line = end;
  return cache.rows;
}

}  // namespace vyr
