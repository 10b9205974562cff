#pragma once

// Handing files to the desktop: the default application for a file, and the file manager.

#include <filesystem>
#include <string>

namespace vyr {

// Starts the system opener (xdg-open) on `target`, a path or a URL, and lets it run on; the
// process-wide reaper collects it. A failure to start is ignored: nothing is reported.
void open_with_system_opener(const std::string& target);

enum class RevealRoute { FileManager, FolderOpened };

// Shows `path` selected in the file manager, asked over the session bus
// (org.freedesktop.FileManager1.ShowItems); without a bus or a file manager answering there,
// opens the folder holding `path` with the system opener. Waits for the bus's answer: run it
// off the UI thread.
RevealRoute reveal_in_file_manager(const std::filesystem::path& path);

}  // namespace vyr
