/*
 * Asks the user before opening the download page or quitting. Each prompt's answer arrives later
 * in a callback as the index of the chosen button.
 */
#include "desktop/updater.hpp"

#include "desktop/file_manager.hpp"

namespace vyr {
namespace {

// Values must follow the order of the button labels below.
enum UpdateAnswer : size_t { kCancel = 0, kDownload = 1 };

}  // namespace

void check_for_updates(ui::Window& window, ui::App&) {
  ui::PromptRequest prompt{ui::PromptLevel::Info,
                           "vyr Updates",
                           "Update checking is not available in this local build of vyr.\n\n"
                           "Download the latest release instead?",
                           {"Cancel", "Download"},
                           kCancel};
  window.prompt(std::move(prompt)).then([](size_t answer) {
    if (answer != kDownload) return;
    open_with_system_opener(std::string(kDownloadPage));
  });
}

// Here Quit is button 0 and the final 1 points at Cancel.
ui::PromptRequest quit_prompt() {
  return {ui::PromptLevel::Warning,
          "Quit vyr?",
          "This will close the application. Please save any unsaved changes first.",
          {"Quit", "Cancel"},
          1};
}

void confirm_quit(ui::Window& window, ui::App& app) {
  // `app` is captured by reference, so it must still exist when the answer comes.
  window.prompt(quit_prompt()).then([&app](size_t answer) {
    if (answer == 0) app.quit();
  });
}

}  // namespace vyr
