#pragma once

// The hover card: the language server's hover text hung below the cursor, without a backdrop.
// Typed text, paste and undo stay the buffer's while it is shown.

#include "overlays/overlay_type.hpp"
#include "ui/element.hpp"

namespace vyr {

struct HoverCardOverlay {
  static constexpr OverlayKind kKind = OverlayKind::HoverCard;
  static constexpr bool kEditorKeepsInput = true;

  ui::AnyElement render(AppRoot& root, const OverlayCanvas& canvas) const;
};

}  // namespace vyr
