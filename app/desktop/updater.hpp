#pragma once

#include <string_view>

#include "ui/app.hpp"
#include "ui/window.hpp"

namespace vyr {

// Where the latest release can be downloaded.
inline constexpr std::string_view kDownloadPage = "https://github.com/vyr-editor/vyr/releases/latest";

// This build has no update framework: offers the download page in a window prompt and opens
// it with the system opener on "Download".
void check_for_updates(ui::Window& window, ui::App& app);

// The quit confirmation; "Quit" ends the application without saving anything.
void confirm_quit(ui::Window& window, ui::App& app);

// The quit prompt's texts, also used before closing a window that holds unsaved changes.
ui::PromptRequest quit_prompt();

}  // namespace vyr
