#pragma once

// The command palette: the command table's palette rows filtered by their titles; Enter runs
// the chosen command.

#include "overlays/overlay_type.hpp"
#include "ui/element.hpp"

namespace vyr {

struct CommandPaletteOverlay : OwnedQuery {
  static constexpr OverlayKind kKind = OverlayKind::CommandPalette;
  uint64_t row = 0;

  uint64_t row_count(const AppRoot& root) const;
  void confirm(AppRoot& root);
  ui::AnyElement render(AppRoot& root, const OverlayCanvas& canvas) const;
};

}  // namespace vyr
