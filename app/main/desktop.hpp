#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "ui/app.hpp"
#include "ui/platform/platform.hpp"

namespace vyr {

// What the program runs on: a platform and the run loop that drives it.
class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual ui::Platform& platform() = 0;
  // Launches `app` (App::launch) and turns the run loop until the app asks to quit.
  virtual void run(ui::App& app) = 0;
};

// Opens the desktop only once the command line asked for a window.
using DesktopFactory = std::function<std::expected<std::unique_ptr<Desktop>, std::string>()>;

// The desktop of this build.
std::expected<std::unique_ptr<Desktop>, std::string> open_system_desktop();

}  // namespace vyr
