/*
 * Holds the program's version as a string constant for its includers.
 */
#pragma once

#include <string_view>

namespace vyr {

inline constexpr std::string_view kVersion = "0.1.0";

}  // namespace vyr
