#pragma once

#include <string>
#include <string_view>

namespace vyr::search {

// `bytes` as UTF-8, each ill-formed sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace vyr::search
