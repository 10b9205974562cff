/*
 * Turns outline symbols into 0-based fold ranges, and the closed ones among them into the runs of
 * lines to hide.
 */
#include "symbols/folds.hpp"

#include <algorithm>
#include <map>

namespace vyr {

bool is_foldable(SymbolKind kind) {
  return kind == SymbolKind::Enum || kind == SymbolKind::Class || kind == SymbolKind::Impl ||
         kind == SymbolKind::Function;
}

std::vector<FoldRange> fold_ranges(std::span<const OutlineSymbol> symbols) {
  std::map<uint64_t, uint64_t> end_by_start;
  for (const OutlineSymbol& symbol : symbols) {
    // A line of 0 would wrap to a huge start when one is subtracted below.
    if (!is_foldable(symbol.kind) || symbol.end_line <= symbol.line || symbol.line == 0) {
      continue;
    }
    // A new entry starts at 0, below any end that passed the check, so the first symbol sets it.
    uint64_t& end = end_by_start[symbol.line - 1];
    end = std::max(end, symbol.end_line - 1);
  }
  std::vector<FoldRange> ranges;
  ranges.reserve(end_by_start.size());
  for (const auto& [start, end] : end_by_start) {
    ranges.push_back({start, end});
  }
  return ranges;
}

std::vector<HiddenRange> hidden_ranges(std::span<const FoldRange> folds,
                                       const std::set<uint64_t>& folded) {
  std::vector<HiddenRange> candidates;
  for (const FoldRange& fold : folds) {
    if (fold.start < fold.end && folded.contains(fold.start)) {
      candidates.push_back({fold.start + 1, fold.end});
    }
  }
  std::ranges::sort(candidates, [](const HiddenRange& a, const HiddenRange& b) {
    return a.first != b.first ? a.first < b.first : a.last < b.last;
  });
  std::vector<HiddenRange> merged;
  for (const HiddenRange& candidate : candidates) {
    // The UINT64_MAX test comes first because last + 1 would wrap to 0. Given {1,5}, a candidate
    // {6,9} touches and merges to {1,9}, but {7,9} stays apart.
    if (!merged.empty() && (merged.back().last == UINT64_MAX ||
                            merged.back().last + 1 >= candidate.first)) {
      merged.back().last = std::max(merged.back().last, candidate.last);
    } else {
      merged.push_back(candidate);
    }
  }
  return merged;
}

}  // namespace vyr
