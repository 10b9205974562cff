#pragma once

// The command palette: the command table's palette rows filtered by their titles; Enter runs
// the chosen command.

#include "app_root/command_table.hpp"
#include "fuzzy/fuzzy.hpp"
#include "overlays/overlay_type.hpp"
#include "ui/element.hpp"

namespace vyr {

struct CommandPaletteOverlay : OwnedQuery {
  static constexpr OverlayKind kKind = OverlayKind::CommandPalette;
  uint64_t row = 0;

  // The palette's rows for the query, matched again only when the query changes.
  const std::vector<fuzzy::FuzzyHit<PaletteEntry>>& hits() const;
  uint64_t row_count(const AppRoot& root) const;
  void confirm(AppRoot& root);
  ui::AnyElement render(AppRoot& root, const OverlayCanvas& canvas) const;

  mutable fuzzy::KeptHits<PaletteEntry> kept_hits;
};

}  // namespace vyr
