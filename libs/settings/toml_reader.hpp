#pragma once

// The one way this library includes and runs toml++. Its parser checks its own state with
// assertions, and malformed input can reach one ("[\x01]" trips the bare-key check): without
// NDEBUG the assertion aborts, and with NDEBUG the same check may become an optimiser
// assumption. Outside input must only ever give an error value, so the checks are off in every
// build type; the parser's error path then reports the fault as it does in a release build.
#define TOML_ASSERT(expr) static_assert(true)
#pragma push_macro("NDEBUG")
#undef NDEBUG
#include <toml++/toml.h>
#pragma pop_macro("NDEBUG")

#include <expected>
#include <string>
#include <string_view>

namespace vyr {

// Parses TOML text into its root table; the error is the reader's description followed by
// " (line L, column C)".
std::expected<toml::table, std::string> parse_toml(std::string_view text);

}  // namespace vyr
