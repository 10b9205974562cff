/*
 * Checks how symbols become fold ranges and how closed folds become hidden runs, comparing whole
 * result vectors so that order and count are tested too.
 */
#include "symbols/folds.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vyr {
namespace {

using K = SymbolKind;

TEST(FoldRanges, FoldableMultiLineSymbolsOnePerStartLine) {
  const std::vector<OutlineSymbol> symbols = {
      {"use", 1, 4, K::Import, 0},      // imports never fold
      {"S", 6, 9, K::Class, 0},
      {"f", 6, 12, K::Function, 1},     // same start: the larger end wins
      {"x", 7, 8, K::Field, 1},         // fields never fold
      {"one", 14, 14, K::Function, 0},  // single line
      {"I", 15, 20, K::Impl, 0},
      {"E", 16, 17, K::Enum, 1},
  };
  EXPECT_EQ(fold_ranges(symbols),
            (std::vector<FoldRange>{{5, 11}, {14, 19}, {15, 16}}));
}

TEST(HiddenRanges, NestedTouchingAndAdjacentFolds) {
  struct Case {
    const char* name;
    std::vector<FoldRange> folds;
    std::set<uint64_t> folded;
    std::vector<HiddenRange> expected;
  };
  const std::vector<Case> cases = {
      {"open folds hide nothing", {{0, 5}}, {}, {}},
      {"a closed fold keeps its first line", {{2, 5}}, {2}, {{3, 5}}},
      {"nested inside a closed fold adds nothing", {{0, 9}, {2, 4}}, {0, 2}, {{1, 9}}},
      {"second starts on the first's last line: merged", {{0, 5}, {5, 9}}, {0, 5}, {{1, 9}}},
      {"second starts the line after: its start stays visible",
       {{0, 5}, {6, 9}}, {0, 6}, {{1, 5}, {7, 9}}},
      {"a folded line without a fold hides nothing", {{0, 5}}, {3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hidden_ranges(c.folds, c.folded), c.expected);
  }
}

}  // namespace
}  // namespace vyr
