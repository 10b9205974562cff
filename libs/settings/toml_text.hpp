#pragma once

#include <string>
#include <string_view>

namespace vyr {

bool is_valid_utf8(std::string_view bytes);

// Valid UTF-8 as it is; each maximal invalid subsequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// A TOML float that reads back as the same f32: the shortest text, with ".0" added to
// whole numbers ("1360.0"); inf and nan in TOML's spelling.
std::string toml_float(float value);

// A quoted TOML basic string (also usable as a quoted key). Invalid UTF-8 is replaced so
// the written file always parses.
std::string toml_string(std::string_view text);

}  // namespace vyr
