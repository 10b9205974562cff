#pragma once

// The code actions the language server offers at the cursor, or its status while there are none.

#include "overlays/overlay_type.hpp"
#include "ui/element.hpp"

namespace vyr {

struct CodeActionsOverlay {
  static constexpr OverlayKind kKind = OverlayKind::CodeActions;
  uint64_t row = 0;

  uint64_t row_count(const AppRoot& root) const;
  // Applies the selected action (which may close this overlay).
  void confirm(AppRoot& root) const;
  ui::AnyElement render(AppRoot& root, const OverlayCanvas& canvas) const;
};

}  // namespace vyr
