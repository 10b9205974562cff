#pragma once

// The symbol finder: the active file's outline symbols matched by its query; Enter goes to the
// chosen symbol's line.

#include <vector>

#include "fuzzy/fuzzy.hpp"
#include "overlays/overlay_type.hpp"
#include "symbols/outline.hpp"
#include "ui/element.hpp"

namespace vyr {

struct SymbolFinderOverlay : OwnedQuery {
  static constexpr OverlayKind kKind = OverlayKind::SymbolFinder;
  uint64_t row = 0;

  // The outline symbols matched by the query, best first; matched again only when the query or
  // the outline changes.
  const std::vector<fuzzy::FuzzyHit<OutlineSymbol>>& hits(const AppRoot& root) const;
  uint64_t row_count(const AppRoot& root) const;
  void confirm(AppRoot& root);
  ui::AnyElement render(AppRoot& root, const OverlayCanvas& canvas) const;

  mutable fuzzy::KeptHits<OutlineSymbol> kept_hits;
};

}  // namespace vyr
