#include "app_root/app_root.hpp"

namespace vyr {

// Opens the project search with the kept query. Running it comes with the search overlay.
void AppRoot::show_search() {
  overlay_kind = OverlayKind::ProjectSearch;
  search_row = 0;
  reset_query_cursor();
  redraw();
}

}  // namespace vyr
