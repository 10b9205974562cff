#pragma once

#include <string>
#include <string_view>

namespace vyr {

// A TOML float that reads back as the same f32: the shortest text, with ".0" added to
// whole numbers ("1360.0"); inf and nan in TOML's spelling.
std::string toml_float(float value);

// A quoted TOML basic string (also usable as a quoted key). Invalid UTF-8 is replaced so
// the written file always parses.
std::string toml_string(std::string_view text);

}  // namespace vyr
