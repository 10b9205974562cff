#pragma once

#include <memory>

#include "app_root/app_root.hpp"
#include "main/open_request.hpp"
#include "settings/settings.hpp"
#include "ui/app.hpp"

namespace vyr {

// Opens a window for `request`: its first tabs, cursor line and layout. The window's size and
// resizability come from `settings`, which the window then shares. `early`: a load of the
// workspace started at launch, which the window takes when it is for the same root.
std::shared_ptr<AppRoot> open_workspace_window(ui::App& app, const SharedSettings& settings,
                                               const OpenRequest& request,
                                               std::shared_ptr<EarlyWorkspaceLoad> early = nullptr);

// The first window whose root view is an AppRoot, in window-list order.
std::shared_ptr<AppRoot> first_app_root(ui::App& app);

// The launch callback: fonts, key bindings, menus, the first window, the open-request loop.
void finish_launching(ui::App& app, const OpenRequest& first_request, const SharedSettings& settings,
                      std::shared_ptr<EarlyWorkspaceLoad> early = nullptr);

// The reopen callback: a window for the first request when none is open.
void reopen_app(ui::App& app, const OpenRequest& first_request, const SharedSettings& settings);

// Every 200 ms: paths handed over since the last turn open in the first window, or in a new
// one when none is open. Runs until the process ends.
void start_open_request_loop(ui::App& app, const SharedSettings& settings, const OpenRequest& first_request);

}  // namespace vyr
