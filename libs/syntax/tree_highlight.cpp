/*
 * Colours lines of text from a tree-sitter tree. highlight_lines_with_tree resolves the wanted
 * lines to byte ranges, merges them into one window, and has highlight_slice walk the tree, where
 * visit turns leaves inside the window into spans. The spans are then sorted, and each line is
 * built from them by assemble_line, with uncovered text coloured lexically and quote_pass run
 * last. Two offset spaces meet here: nodes and the walk's window count bytes of the parsed text,
 * while lines and finished spans count from the start of the slice.
 */
#include "syntax/tree_highlight.hpp"

#include <algorithm>
#include <optional>

#include "syntax/leaf_class.hpp"
#include "syntax/lexical.hpp"
#include "syntax/line_starts.hpp"
#include "syntax/ts_handles.hpp"

namespace vyr {
namespace {

// Half-open byte range. It carries no offset space of its own, so whoever builds one must shift it
// to match its user.
struct Window {
  uint64_t start;
  uint64_t end;
};

// Tells the walk in highlight_slice where to go after a node: into its children, on to its
// sibling, or up because nothing further at this level can overlap.
enum class Step { Descend, Next, PastWindow };

// `text` holds the parsed text's bytes from `text_start` on; spans are relative to it.
struct Slice {
  std::string_view text;
  uint64_t text_start;
};

Step visit(TSNode node, std::string_view parent_kind, Language language, Slice slice,
           Window window, std::vector<HighlightSpan>& spans) {
  const uint64_t start = ts_node_start_byte(node);
  const uint64_t end = ts_node_end_byte(node);
  if (start >= window.end) {
    return Step::PastWindow;
  }
  if (end <= window.start) {
    return Step::Next;
  }
  const std::string_view kind = ts_node_type(node);
  // A comment node counts as a leaf even when the grammar gives it children, so the whole comment
  // gets a single class.
  if (ts_node_child_count(node) > 0 && !is_comment_kind(kind)) {
    return Step::Descend;
  }
  const uint64_t clip_start = std::max(start, window.start);
  // The slice may end before the node or the window does, so its end also limits the clip. With
  // text_start 100, window [110, 130) and a node at [105, 115), the clip is [110, 115) and the
  // stored span is [10, 15).
  const uint64_t clip_end = std::min({end, window.end, slice.text_start + slice.text.size()});
  // Zero-width nodes clip to nothing and leave no span.
  if (clip_start < clip_end) {
    const uint64_t from = clip_start - slice.text_start;
    const uint64_t to = clip_end - slice.text_start;
    const std::string_view t = slice.text.substr(from, to - from);
    spans.push_back({from, to, leaf_class(kind, parent_kind, t, language)});
  }
  return Step::Next;
}

// Saturates where a plain cast would wrap: 2^32 + 5 becomes UINT32_MAX, not 5, which would send
// the child search back to the start of the text.
uint32_t clamp_to_u32(uint64_t value) {
  return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
}

void highlight_gap(StyledRow& row, std::string_view text, uint64_t from, uint64_t to,
                   Language language) {
  // An empty or reversed range is normal here: assemble_line passes one whenever a span begins at
  // or before its cursor.
  if (from < to) {
    append_highlighted_line(row, text.substr(from, to - from), language);
  }
}

// Tree spans cut to one line, the gaps between them filled lexically.
StyledRow assemble_line(std::string_view text, ByteRange line, std::span<const HighlightSpan> spans,
                        Language language) {
  StyledRow row;
  // Everything in the line before `cursor` has been emitted; each step moves it forward, so no
  // byte is written twice.
  uint64_t cursor = line.start;
  for (const HighlightSpan& span : spans) {
    if (span.start >= line.end) {
      break;
    }
    const uint64_t end = std::min(span.end, line.end);
    if (end <= cursor) {
      continue;
    }
    highlight_gap(row, text, cursor, span.start, language);
    // A span may have begun on an earlier line. For line [10, 20) with spans [5, 12) and [15, 25),
    // the row gets 10..12 from the first, 12..15 lexically and 15..20 from the second.
    const uint64_t from = std::max(cursor, span.start);
    push_segment(row, text.substr(from, end - from), span.class_);
    cursor = end;
  }
  highlight_gap(row, text, cursor, line.end, language);
  return row;
}

bool is_lone_quote(const StyledSegment& segment) {
  return segment.class_ == HighlightClass::String &&
         (segment.text == "\"" || segment.text == "'" || segment.text == "`");
}

// Text between a lone opening quote token and its closing one is a string even where the
// grammar made no string leaf for it.
StyledRow quote_pass(StyledRow segments) {
  StyledRow row;
  bool inside = false;
  for (StyledSegment& segment : segments) {
    const bool lone = is_lone_quote(segment);
    // The flag flips only after the push, so the opening quote keeps its own class and the closing
    // one is still inside. It starts false for each row, so an open quote does not carry into the
    // next line.
    push_segment(row, segment.text, inside ? HighlightClass::String : segment.class_);
    if (lone) {
      inside = !inside;
    }
  }
  return row;
}

// These lines are coloured as a whole by highlight_line; their spans are ignored.
bool bypasses_tree(std::string_view line, Language language) {
  return (language == Language::Markdown && is_markdown_heading(line)) ||
         (language == Language::Toml && is_toml_table_header(line));
}

// The window is in the tree's byte offsets and starts at or after the slice's start.
void highlight_slice(TSNode node, std::string_view parent_kind, Language language, Slice slice,
                     Window window, std::vector<HighlightSpan>& spans) {
  TreeCursor cursor(node);
  // parents.back() is the kind of the cursor node's parent.
  std::vector<std::string_view> parents{parent_kind};
  for (;;) {
    const TSNode current = cursor.node();
    const Step step = visit(current, parents.back(), language, slice, window, spans);
    if (step == Step::Descend) {
      parents.push_back(ts_node_type(current));
      // Starts at the first child reaching into the window, which spares visiting the ones before
      // it. If there is none the cursor has not moved, so the kind just pushed must come off
      // again.
      if (cursor.goto_first_child_for_byte(clamp_to_u32(window.start))) {
        continue;
      }
      parents.pop_back();
    }
    // Siblings are in text order: once one starts past the window, the rest do too.
    bool climb = step == Step::PastWindow;
    // A past-window step climbs without trying siblings. After one climb the flag is cleared, so
    // the parent's next sibling is tried, and may itself prove to be past the window.
    while (climb || !cursor.goto_next_sibling()) {
      // Only the caller's `parent_kind` is left, so the cursor is back on the starting node and
      // the walk is done.
      if (parents.size() == 1) {
        return;
      }
      cursor.goto_parent();
      parents.pop_back();
      climb = false;
    }
  }
}

}  // namespace

void highlight_node(TSNode node, std::string_view parent_kind, Language language,
                    std::string_view text, uint64_t window_start, uint64_t window_end,
                    std::vector<HighlightSpan>& spans) {
  highlight_slice(node, parent_kind, language, {text, 0}, {window_start, window_end}, spans);
}

std::vector<StyledRow> highlight_lines_with_tree(std::string_view text,
                                                 std::span<const uint64_t> starts, TSNode root,
                                                 Language language, uint64_t first,
                                                 uint64_t end) {
  return highlight_lines_with_tree(text, 0, starts, root, language, first, end);
}

std::vector<StyledRow> highlight_lines_with_tree(std::string_view text, uint64_t text_start,
                                                 std::span<const uint64_t> starts, TSNode root,
                                                 Language language, uint64_t first,
                                                 uint64_t end) {
  // Absent lines keep their slot, so row i always stands for line first + i.
  std::vector<std::optional<ByteRange>> lines;
  std::optional<Window> window;
  for (uint64_t i = first; i < end; ++i) {
    const auto range = line_byte_range(text, starts, i);
    lines.push_back(range);
    if (range) {
      window = window ? Window{std::min(window->start, range->start), std::max(window->end, range->end)}
                      : Window{range->start, range->end};
    }
  }
  std::vector<HighlightSpan> spans;
  if (window) {
    // Line ranges are relative to the slice, so the window is shifted into tree offsets for the
    // walk; visit shifts the spans back.
    highlight_slice(root, {}, language, {text, text_start},
                    {window->start + text_start, window->end + text_start}, spans);
    // assemble_line stops at the first span starting past its line, and the skip loop below stops
    // at the first one still needed, so both depend on this order.
    std::ranges::stable_sort(spans, [](const HighlightSpan& a, const HighlightSpan& b) {
      return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
  }
  std::vector<StyledRow> rows;
  rows.reserve(lines.size());
  size_t first_span = 0;
  for (const auto& line : lines) {
    if (!line || line->start == line->end) {
      rows.emplace_back();
      continue;
    }
    const std::string_view line_text = text.substr(line->start, line->end - line->start);
    if (bypasses_tree(line_text, language)) {
      rows.push_back(highlight_line(line_text, language));
      continue;
    }
    // Spans never overlap, so those ending before this line end before every later line.
    while (first_span < spans.size() && spans[first_span].end <= line->start) {
      ++first_span;
    }
    rows.push_back(quote_pass(
        assemble_line(text, *line, std::span(spans).subspan(first_span), language)));
  }
  return rows;
}

std::vector<StyledRow> highlight_lines_lexically(std::string_view text,
                                                 std::span<const uint64_t> starts,
                                                 Language language, uint64_t first,
                                                 uint64_t end) {
  std::vector<StyledRow> rows;
  for (uint64_t i = first; i < end; ++i) {
    const auto range = line_byte_range(text, starts, i);
    rows.push_back(range ? highlight_line(text.substr(range->start, range->end - range->start),
                                          language)
                         : StyledRow{});
  }
  return rows;
}

}  // namespace vyr
