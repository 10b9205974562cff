#pragma once

// The rename box: the new name for the symbol under the cursor, first the word there.

#include "overlays/overlay_type.hpp"
#include "ui/element.hpp"

namespace vyr {

struct RenameBoxOverlay : OwnedQuery {
  static constexpr OverlayKind kKind = OverlayKind::RenameBox;

  void confirm(AppRoot& root);
  ui::AnyElement render(AppRoot& root, const OverlayCanvas& canvas) const;
};

}  // namespace vyr
