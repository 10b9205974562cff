#pragma once

// Internal to the single-instance socket: the first instance's listener thread.

#include <expected>
#include <filesystem>
#include <string>

#include "base/single_instance.hpp"
#include "base/unique_fd.hpp"

namespace vyr {

// Serves `socket` (bound at `socket_path` and listening) on a thread of its own.
// A message is the documents, each followed by a NUL byte, ended by the sender's shutdown;
// closing the connection tells the sender the message was handled.
std::expected<InstanceListener, std::string> start_listening(UniqueFd socket, std::filesystem::path socket_path,
                                                             OpenDocumentsHandler on_open);

}  // namespace vyr
