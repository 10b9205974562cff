#pragma once

#include <string>

namespace vyr {

// The text of the welcome buffer shown when a window opens with no file.
const std::string& welcome_text();

}  // namespace vyr
