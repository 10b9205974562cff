#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/generation.hpp"
#include "buffer/rope.hpp"
#include "buffer/syntax_tree.hpp"
#include "symbols/folds.hpp"
#include "symbols/outline.hpp"
#include "syntax/highlight_class.hpp"

namespace vyr {

// A version of all ones means nothing is cached.
struct ParseCache {
  std::string path;
  uint64_t version = kNoGeneration;
  Rope text;  // the text that was parsed; a rope, so taking it costs O(1)
  SyntaxTree tree;
};

struct OutlineCache {
  std::string path;
  uint64_t version = kNoGeneration;
  std::vector<OutlineSymbol> symbols;
};

struct FoldCache {
  std::string path;
  uint64_t version = kNoGeneration;
  std::vector<FoldRange> ranges;
};

struct HighlightCache {
  std::string path;
  uint64_t version = kNoGeneration;
  uint64_t first_line = kNoGeneration;
  uint64_t end_line = kNoGeneration;
  uint64_t line_chars = 0;  // each row covers at most this many chars of its line
  std::vector<StyledRow> rows;
};

struct MinimapSample {
  uint32_t indent = 0;
  uint32_t length = 0;
};

struct MinimapSummaryCache {
  std::string path;
  uint64_t version = kNoGeneration;
  std::vector<MinimapSample> samples;
};

// Parse, outline, fold, highlight and minimap caches of the active buffer.
struct CachesState {
  ParseCache parse_cache;
  OutlineCache outline_cache;
  uint64_t outline_generation = 0;  // changes whenever outline_cache is replaced, for what derives from it
  uint64_t current_symbol = 0;
  FoldCache fold_cache;
  HighlightCache highlight_cache;
  MinimapSummaryCache minimap_cache;
  bool parse_in_flight = false;  // a background parse runs; its result comes back as a task
};

}  // namespace vyr
