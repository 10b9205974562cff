#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "buffer/language.hpp"
#include "buffer/rope.hpp"
#include "buffer/syntax_tree.hpp"
#include "symbols/folds.hpp"
#include "symbols/outline.hpp"

namespace vyr {

// What a parse needs, taken from a buffer in O(1): the rope and the edited tree are shared
// copies, so the job can run on another thread while the buffer goes on changing.
struct ParseJob {
  std::string path;
  uint64_t version = 0;
  Language language = Language::Plain;
  Rope text;
  SyntaxTree previous;
};

// The parse of one buffer version and everything derived from the whole text with it.
struct ParseResult {
  std::string path;
  uint64_t version = 0;
  Rope text;
  SyntaxTree tree;
  std::vector<OutlineSymbol> symbols;  // sorted
  std::vector<FoldRange> folds;        // of `symbols`, made here so the UI thread need not
};

// Parses incrementally (reading the rope, reusing the previous tree) and extracts the outline.
ParseResult run_parse_job(ParseJob job);

}  // namespace vyr
