#pragma once

#include <memory>

#include "app_root/app_root.hpp"

namespace vyr {

// Every 500 ms, one turn of the window's workspace event loop; ends once the window is gone.
void workspace_event_loop(ui::App& app, std::weak_ptr<AppRoot> weak);

}  // namespace vyr
