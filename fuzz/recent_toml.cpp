// recent.toml, which every window rewrites and any program may have touched.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings/recent_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto workspaces = vyr::parse_recent_files(text)) {
    auto again = vyr::parse_recent_files(vyr::recent_files_to_toml(*workspaces));
    if (!again || *again != *workspaces) __builtin_trap();
  }
  return 0;
}
