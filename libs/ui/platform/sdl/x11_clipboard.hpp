#pragma once

// SDL 2 reads only text from the clipboard; files copied in a file manager are offered as a
// "text/uri-list", read here over a connection of our own to the X server.

#include <filesystem>
#include <vector>

namespace vyr::ui {

// The local files on the X clipboard, in order; none when there is no X display, the clipboard's
// owner offers no "text/uri-list" or does not answer within a second.
std::vector<std::filesystem::path> read_x11_clipboard_paths();

}  // namespace vyr::ui
