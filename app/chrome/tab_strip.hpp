#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app_root/tabs_state.hpp"
#include "lsp/records.hpp"
#include "ui/div.hpp"
#include "ui/scroll_handle.hpp"

namespace vyr {

class AppRoot;

struct TabStripInput {
  float window_width = 0;
  const std::vector<Tab>* tabs = nullptr;
  uint64_t active_index = 0;
  std::string language;                                       // the active buffer's label
  std::vector<std::pair<std::string, ServerStatus>> servers;  // sorted by name
  ui::ScrollHandle scroll;
  std::weak_ptr<AppRoot> root;  // for the tabs' clicks
};

std::string_view server_status_label(ServerStatus status);

// One fixed-width tab per open file, then (in wide windows) the syntax and server pills.
ui::Div render_tab_strip(const TabStripInput& input);

}  // namespace vyr
