#pragma once

// The file finder: workspace files matched by its query, recently opened ones first; Enter opens
// the chosen one.

#include "fuzzy/finder_candidates.hpp"
#include "overlays/overlay_type.hpp"
#include "ui/element.hpp"

namespace vyr {

struct FileFinderOverlay : OwnedQuery {
  static constexpr OverlayKind kKind = OverlayKind::FileFinder;
  uint64_t row = 0;

  // The query matched against the workspace's candidates: at most 200 hits, best first.
  const fuzzy::FinderSearch& search(const AppRoot& root) const;
  uint64_t row_count(const AppRoot& root) const;
  void confirm(AppRoot& root);
  ui::AnyElement render(AppRoot& root, const OverlayCanvas& canvas) const;
};

}  // namespace vyr
