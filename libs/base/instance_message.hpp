#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyr {

// The documents of one message on the instance socket: each an absolute path or a "file://"
// URL followed by a NUL byte; an empty message means "reopen". Nothing from the socket is
// trusted beyond its shape: any other entry, or bytes after the last NUL, spoil the message.
std::optional<std::vector<std::string>> decode_instance_message(std::string_view message);

}  // namespace vyr
