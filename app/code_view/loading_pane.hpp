#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/div.hpp"

namespace vyr {

// "Loading big.rs (1.1 GB)…", the size in decimal units: the code area of a tab whose file is still being read.
std::string loading_text(std::string_view title, uint64_t bytes);
ui::Div render_loading_pane(std::string_view title, uint64_t bytes);

}  // namespace vyr
