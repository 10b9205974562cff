// The language caches of the active buffer: syntax tree, outline, folds and visible-row colours.
// Each is keyed by what it was computed for and recomputed only when that changes.

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "app_root/app_root.hpp"
#include "app_root/parse_job.hpp"
#include "code_view/row_source.hpp"
#include "syntax/grammar.hpp"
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
  ++root.outline_generation;
  root.fold_cache = {result.path, result.version, std::move(result.folds)};
  root.parse_cache = {std::move(result.path), result.version, std::move(result.text),
                      std::move(result.tree)};
  // Rows coloured meanwhile came from the edited previous tree.
  root.highlight_cache.version = kNoGeneration;
}

bool needs_parse(const AppRoot& root) {
  return root.active_index < root.buffers.size() &&
         !(root.parse_cache.path == root.active_path() &&
           root.parse_cache.version == root.active_buffer().version());
}

void spawn_parse(AppRoot& root) {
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

// The parse starts once the frame showing the edit is drawn: a parse thread that starts with
// the frame competes with it for the machine, and the edited tree colours that frame anyway.
void start_background_parse(AppRoot& root) {
  if (root.parse_in_flight) {
    return;  // its completion starts the next one
  }
  root.parse_in_flight = true;
  const auto window = root.window();
  if (!window) {
    spawn_parse(root);
    return;
  }
  window->after_next_draw([weak = root.weak_from_this()] {
    const auto owner = weak.lock();
    if (!owner) {
      return;
    }
    if (needs_parse(*owner)) {
      spawn_parse(*owner);
    } else {
      owner->parse_in_flight = false;  // the tab went away, or a parse on the UI thread caught up
    }
  });
}

// Rows of lines [first, end). Rows of the cached window stay valid while the text is unchanged
// (a line's colours do not depend on the window), so a scroll colours only the newly shown lines.
std::vector<StyledRow> rows_for_window(HighlightCache& cache, const Buffer& buffer, bool same_text,
                                       uint64_t first, uint64_t end, uint64_t line_chars) {
  std::vector<StyledRow> rows;
  rows.reserve(end > first ? end - first : 0);
  for (uint64_t line = first; line < end;) {
    if (same_text && line >= cache.first_line && line < cache.end_line) {
      rows.push_back(std::move(cache.rows[line - cache.first_line]));
      ++line;
      continue;
    }
    const uint64_t stop = same_text && line < cache.first_line ? std::min(end, cache.first_line) : end;
    for (StyledRow& row : highlight_rows(buffer, line, stop, line_chars)) rows.push_back(std::move(row));
    line = stop;
  }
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
  // While a large file's first parse runs, the fold cache still holds the previous file's ranges.
  // Called several times a frame, so the usual case, nothing folded, skips the walk over all folds.
  if (fold_cache.path != active_path() || active_folded_lines().empty()) return {};
  return vyr::hidden_ranges(fold_cache.ranges, active_folded_lines());
}

void AppRoot::invalidate_language_caches() {
  outline_cache = {};
  ++outline_generation;
  parse_cache = {};
  highlight_cache = {};
  minimap_cache = {};
  if (git_generation < std::numeric_limits<uint64_t>::max()) {
    ++git_generation;
  }
}

const std::vector<StyledRow>& AppRoot::highlighted_rows(uint64_t first, uint64_t end) {
  HighlightCache& cache = highlight_cache;
  const auto version = [this] { return active_index < buffers.size() ? active_buffer().version() : kNoGeneration; };
  if (cache.path == active_path() && cache.version == version() && cache.first_line == first &&
      cache.end_line == end && cache.line_chars == line_chars_drawn) {
    return cache.rows;
  }
  ensure_syntax_tree();  // a parse applied here resets the cache: its rows came from the old tree
  const bool same_text =
      cache.path == active_path() && cache.version == version() && cache.line_chars == line_chars_drawn;
  cache.rows = active_index < buffers.size()
                   ? rows_for_window(cache, active_buffer(), same_text, first, end, line_chars_drawn)
                   : std::vector<StyledRow>(end > first ? end - first : 0);
  cache.path = active_path();
  cache.version = version();
  cache.first_line = first;
  cache.end_line = end;
  cache.line_chars = line_chars_drawn;
  return cache.rows;
}

}  // namespace vyr
