#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <vector>

#include "symbols/outline.hpp"

namespace vyr {

// 0-based first and last line of a foldable symbol.
struct FoldRange {
  uint64_t start = 0;
  uint64_t end = 0;

  bool operator==(const FoldRange&) const = default;
};

// 0-based, inclusive run of lines hidden by closed folds.
struct HiddenRange {
  uint64_t first = 0;
  uint64_t last = 0;

  bool operator==(const HiddenRange&) const = default;
};

bool is_foldable(SymbolKind kind);

// Multi-line foldable symbols, one range per start line (the larger end wins), by start.
std::vector<FoldRange> fold_ranges(std::span<const OutlineSymbol> symbols);

// The lines hidden by the folds whose start line is in `folded`: disjoint, non-adjacent,
// ascending. A closed fold keeps its first line visible.
std::vector<HiddenRange> hidden_ranges(std::span<const FoldRange> folds,
                                       const std::set<uint64_t>& folded);

}  // namespace vyr
