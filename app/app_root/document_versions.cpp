// A language server and a pending answer know a document by its URI and version. A text that
// takes the place of another text of the same file (read again after another program changed
// it, opened again after a close without saving) continues the numbering, so neither ever takes
// one text for another.

#include <algorithm>

#include "app_root/app_root.hpp"
#include "base/file_url.hpp"

namespace vyr {

std::string AppRoot::buffer_uri(const Buffer& buffer) const {
  const std::filesystem::path& path = buffer.path();
  return path_to_uri(path.is_absolute() ? path : root / path);
}

void AppRoot::retire_buffer(const Buffer& buffer) {
  uint64_t& retired = retired_versions[buffer_uri(buffer)];
  retired = std::max(retired, buffer.version());
}

void AppRoot::continue_versions(Buffer& buffer) const {
  auto retired = retired_versions.find(buffer_uri(buffer));
  if (retired != retired_versions.end()) buffer.continue_after(retired->second);
}

}  // namespace vyr
