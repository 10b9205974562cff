#pragma once

#include <expected>
#include <optional>
#include <string>

namespace vyr {

// Reads the whole file `name`, relative to the folder `dir_fd` (AT_FDCWD for the working
// folder). A missing file gives nullopt; any other failure gives its errno.
std::expected<std::optional<std::string>, int> read_file_at(int dir_fd, const char* name);

}  // namespace vyr
