#pragma once

// The references the language server found, or its status while there are none.

#include "overlays/overlay_type.hpp"
#include "ui/element.hpp"

namespace vyr {

struct ReferencesOverlay {
  static constexpr OverlayKind kKind = OverlayKind::References;
  uint64_t row = 0;

  uint64_t row_count(const AppRoot& root) const;
  // Opens the selected reference (closing this overlay).
  void confirm(AppRoot& root) const;
  ui::AnyElement render(AppRoot& root, const OverlayCanvas& canvas) const;
};

}  // namespace vyr
