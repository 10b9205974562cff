#pragma once

#include <string_view>

namespace vyr {

// Stops the program for a broken internal rule (a caller's fault, never the input's):
// prints the fixed message on standard error and aborts.
[[noreturn]] void fatal(std::string_view message) noexcept;

}  // namespace vyr
