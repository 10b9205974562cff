#include "settings/file_text.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/unique_fd.hpp"
#include "settings/toml_text.hpp"
#include "base/utf8.hpp"

namespace vyr {
namespace {

ReadFailure failure_from_errno(int error) { return ReadFailure{error == ENOENT, std::strerror(error)}; }

}  // namespace

std::expected<std::string, ReadFailure> read_file_bytes(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(failure_from_errno(errno));
  std::string content;
  char chunk[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(failure_from_errno(errno));
    }
    if (n == 0) return content;
    content.append(chunk, static_cast<size_t>(n));
  }
}

std::expected<std::string, ReadFailure> read_utf8_file(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (bytes && !is_valid_utf8(*bytes)) {
    return std::unexpected(ReadFailure{false, "stream did not contain valid UTF-8"});
  }
  return bytes;
}

std::expected<void, std::string> create_folder(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::unexpected("failed to create " + dir.string() + ": " + ec.message());
  return {};
}

}  // namespace vyr
