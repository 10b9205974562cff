/*
 * Reads whole settings files into memory under a size cap and creates folders, handing system
 * errors back as values. read_utf8_file only adds an encoding check to read_file_bytes, so a
 * caller that must keep a damaged file can still get its raw bytes.
 */
#include "settings/file_text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/unique_fd.hpp"
#include "settings/toml_text.hpp"
#include "base/utf8.hpp"

namespace vyr {
namespace {

// Only ENOENT counts as not found, which lets read_settings fall back to defaults for a missing
// file but report one it may not open.
ReadFailure failure_from_errno(int error) { return ReadFailure{error == ENOENT, std::strerror(error)}; }

// With the limit at 16 << 20 bytes the division gives "larger than 16 MiB".
std::string too_large_text() {
  return "larger than " + std::to_string(kSettingsFileLimit / (1024 * 1024)) + " MiB";
}

}  // namespace

std::expected<std::string, ReadFailure> read_file_bytes(const std::filesystem::path& path) {
  // Not blocking: a pipe without a writer must not hold up the caller, which may be the UI thread.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) return std::unexpected(failure_from_errno(errno));
  struct stat info {};
  // Asking the open descriptor, not the path, ensures the file checked is the file read even if
  // the path is replaced meanwhile.
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(failure_from_errno(errno));
  // Opening a folder read-only succeeds, so it has to be refused here.
  if (S_ISDIR(info.st_mode)) return std::unexpected(failure_from_errno(EISDIR));
  if (!S_ISREG(info.st_mode)) return std::unexpected(ReadFailure{false, "not a regular file"});
  if (info.st_size > static_cast<off_t>(kSettingsFileLimit)) return std::unexpected(ReadFailure{false, too_large_text()});
  std::string content;
  char chunk[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      // A signal arrived before any data was read; nothing is lost by trying again.
      if (errno == EINTR) continue;
      return std::unexpected(failure_from_errno(errno));
    }
    if (n == 0) return content;
    // The file may grow while it is read.
    if (content.size() + static_cast<size_t>(n) > kSettingsFileLimit) {
      return std::unexpected(ReadFailure{false, too_large_text()});
    }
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
  // The error code is tested because the return value is also false when the folder already
  // exists.
  if (ec) return std::unexpected("failed to create " + dir.string() + ": " + ec.message());
  return {};
}

}  // namespace vyr
