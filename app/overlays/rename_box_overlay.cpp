/*
 * Enter hands the typed name to the root; the card shows the root's rename status twice, as its
 * body and as the query row's right text.
 */
#include "overlays/rename_box_overlay.hpp"

#include "app_root/app_root.hpp"
#include "overlays/overlay_frame.hpp"

namespace vyr {

void RenameBoxOverlay::confirm(AppRoot& root) { root.submit_rename(query); }

ui::AnyElement RenameBoxOverlay::render(AppRoot& root, const OverlayCanvas& canvas) const {
  ui::Div status = status_line(root.rename_status, 14, 14);
  status.text_size(11);
  return framed_card(root, canvas, {"rename", 560, "type new name", "↵ rename    esc close"}, root.rename_status,
                     std::move(status));
}

}  // namespace vyr
