#pragma once

// The branch picker: the repository's branches matched by its query with how far each is ahead of
// and behind HEAD, and beside them the preview of the selected one. Enter switches to it.

#include <cstdint>

#include "overlays/overlay_type.hpp"
#include "ui/element.hpp"

namespace vyr {

struct BranchPickerOverlay : OwnedQuery {
  static constexpr OverlayKind kKind = OverlayKind::BranchPicker;
  uint64_t row = 0;

  uint64_t row_count(const AppRoot& root) const;
  void confirm(AppRoot& root);
  // The first row after an edit is the selected branch: its preview starts.
  void after_query_edit(AppRoot& root);
  ui::AnyElement render(AppRoot& root, const OverlayCanvas& canvas) const;
};

}  // namespace vyr
