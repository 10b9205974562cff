#include "main/desktop.hpp"

namespace vyr {

// The windowing backend plugs in here.
std::expected<std::unique_ptr<Desktop>, std::string> open_system_desktop() {
  return std::unexpected("this build has no display backend");
}

}  // namespace vyr
