#include "symbols/outline.hpp"

#include <algorithm>
#include <utility>

#include "symbols/symbol_rules.hpp"
#include "syntax/line_starts.hpp"
#include "syntax/ts_handles.hpp"

namespace vyr {
namespace {

struct Frame {
  TSNode node;
  uint8_t depth;  // the node's own depth, restored when the walk climbs back to it
  bool under_mapping_pair;
};

Ancestry ancestry_of(const std::vector<Frame>& frames) {
  Ancestry ancestry;
  if (!frames.empty()) {
    ancestry.parent = frames.back().node;
    ancestry.under_mapping_pair = frames.back().under_mapping_pair;
  }
  if (frames.size() > 1) {
    ancestry.grandparent = frames[frames.size() - 2].node;
  }
  return ancestry;
}

// Lines by the caller's starts. A node ending at the very start of a later line (one that
// includes its line break) ends on the line before, so its fold leaves the next line alone.
OutlineSymbol place(NamedKind named, TSNode node, std::span<const uint64_t> starts, uint8_t depth) {
  const uint64_t start = ts_node_start_byte(node);
  const uint64_t end = ts_node_end_byte(node);
  const uint64_t first = line_of_byte(starts, start);
  uint64_t last = line_of_byte(starts, end);
  if (last > first && starts[last] == end) {
    --last;
  }
  return {std::move(named.name), first + 1, last + 1, named.kind, depth};
}

}  // namespace

void extract_symbols(TSNode node, Language language, std::string_view text,
                     std::span<const uint64_t> starts, uint8_t depth,
                     std::vector<OutlineSymbol>& symbols) {
  TreeCursor cursor(node);
  std::vector<Frame> frames;  // the ancestors of the cursor's node, below `node`
  for (;;) {
    const TSNode current = cursor.node();
    const Ancestry ancestry = ancestry_of(frames);
    if (auto named = symbol_of(current, ancestry, language, text)) {
      symbols.push_back(place(std::move(*named), current, starts, depth));
    }
    if (cursor.goto_first_child()) {
      const std::string_view kind = ts_node_type(current);
      frames.push_back({current, depth,
                        ancestry.under_mapping_pair || kind == "block_mapping_pair"});
      if (is_container_kind(kind, language) && depth < UINT8_MAX) {
        ++depth;
      }
      continue;
    }
    while (!cursor.goto_next_sibling()) {
      if (frames.empty()) {
        return;
      }
      cursor.goto_parent();
      depth = frames.back().depth;
      frames.pop_back();
    }
  }
}

void sort_symbols(std::vector<OutlineSymbol>& symbols) {
  std::ranges::stable_sort(symbols, [](const OutlineSymbol& a, const OutlineSymbol& b) {
    return a.line != b.line ? a.line < b.line : a.depth < b.depth;
  });
}

}  // namespace vyr
