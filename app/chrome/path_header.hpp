#pragma once

#include <filesystem>
#include <string>

#include "ui/div.hpp"

namespace vyr {

// "~/src/" + "app" (+ " · symbol"): the workspace and the current symbol, centred and one line.
ui::Div header_title(const std::filesystem::path& root, const std::string& symbol_name);

// A press on `header` moves the window; a double press runs the desktop's title-bar action.
ui::Div& attach_window_drag(ui::Div& header);

// Both headers' background: the chrome gradient from top to bottom.
ui::Div& header_background(ui::Div& header);

// The full layout's 30 px header along the top.
ui::Div render_path_header(const std::filesystem::path& root, const std::string& symbol_name);

}  // namespace vyr
