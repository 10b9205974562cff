#pragma once

#include <expected>
#include <span>
#include <string>

#include "main/open_request.hpp"
#include "settings/settings.hpp"

namespace vyr {

// What the launch and reopen callbacks own.
struct LaunchState {
  OpenRequest first_request;
  Settings settings;
};

// Everything before the UI application exists: the command line, the settings, the theme and
// the first request. An exit status when the process ends here (help or a rejected line).
std::expected<LaunchState, int> prepare_launch(std::span<const std::string> args);

// The process entry; `args` are the process arguments, the program name first.
int app_main(std::span<const std::string> args);

}  // namespace vyr
