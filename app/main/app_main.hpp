#pragma once

#include <expected>
#include <memory>
#include <span>
#include <string>

#include "app_root/settings_state.hpp"
#include "main/desktop.hpp"
#include "main/open_request.hpp"
#include "settings/settings.hpp"

namespace vyr {

// What the launch and reopen callbacks own.
struct LaunchState {
  OpenRequest first_request;
  SharedSettings settings;
  bool path_given = false;  // the command line named a PATH
};

// Everything before the UI application exists: the command line, the settings, the theme and
// the first request. An exit status when the process ends here (help or a rejected line).
std::expected<LaunchState, int> prepare_launch(std::span<const std::string> args);

// The process entry; `args` are the process arguments, the program name first. A second
// `vyr PATH` hands the path to the running program and ends with status 0; otherwise the
// desktop is opened and runs until the application quits. With kOpenDocumentsArgument first,
// the paths after it go to the running program, or are opened by this one as documents handed
// over before its launch.
int app_main(std::span<const std::string> args, const DesktopFactory& open_desktop);

}  // namespace vyr
