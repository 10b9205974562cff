// Messages on the instance socket: only processes of the same user reach it, but nothing in a
// message is trusted beyond its shape.
#include "base/instance_message.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view message(reinterpret_cast<const char*>(data), size);
  if (auto documents = vyr::decode_instance_message(message)) {
    for (const auto& document : *documents) {
      if (document.empty() || document.find('\0') != std::string::npos) __builtin_trap();
    }
  }
  return 0;
}
