// config.toml as the user (or anything else) left it: every input gives settings or an error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto settings = vyr::parse_settings(text)) {
    // What is loaded is written back the same way it is read.
    auto again = vyr::parse_settings(vyr::settings_to_toml(*settings));
    if (!again || !(*again == *settings)) __builtin_trap();
  }
  return 0;
}
