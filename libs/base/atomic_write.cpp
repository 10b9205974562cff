#include "base/atomic_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "base/unique_fd.hpp"

namespace vyr {
namespace {

constexpr int kMaxLinkHops = 40;

std::string errno_text(int error) { return std::strerror(error); }

std::string random_suffix() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out(10, 'x');
  for (char& c : out) c = kAlphabet[rng() % (sizeof(kAlphabet) - 1)];
  return out;
}

std::expected<void, std::string> write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_text(errno));
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

// Opens a fresh temporary file beside `target`; returns it with its path.
std::expected<std::pair<UniqueFd, std::filesystem::path>, std::string> create_temp_beside(
    const std::filesystem::path& target) {
  const auto dir = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  for (int attempt = 0; attempt < 16; ++attempt) {
    auto temp = dir / ("." + target.filename().string() + ".vyr-" + random_suffix() + ".tmp");
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return std::pair{UniqueFd(fd), temp};
    if (errno != EEXIST) return std::unexpected(errno_text(errno));
  }
  return std::unexpected(std::string("could not create a temporary file"));
}

std::expected<void, std::string> fill_and_sync(int fd, std::span<const std::string_view> chunks,
                                               const struct stat* existing) {
  for (auto chunk : chunks) {
    if (auto written = write_all(fd, chunk); !written) return written;
  }
  if (existing != nullptr) {
    if (::fchmod(fd, existing->st_mode & 07777) != 0) return std::unexpected(errno_text(errno));
    // Keeping the owner only works with the right privileges; a failure is not an error.
    [[maybe_unused]] int ignored = ::fchown(fd, existing->st_uid, existing->st_gid);
  }
  if (::fsync(fd) != 0) return std::unexpected(errno_text(errno));
  return {};
}

}  // namespace

std::expected<std::filesystem::path, std::string> resolve_symlinks(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info{};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::error_code ec;
    auto target = std::filesystem::read_symlink(current, ec);
    if (ec) return std::unexpected(ec.message());
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return std::unexpected(errno_text(ELOOP));
}

std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path,
                                                   std::span<const std::string_view> chunks) {
  auto target = resolve_symlinks(path);
  if (!target) return std::unexpected(target.error());

  struct stat existing{};
  const bool exists = ::stat(target->c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) return std::unexpected(errno_text(EISDIR));

  auto temp = create_temp_beside(*target);
  if (!temp) return std::unexpected(temp.error());
  auto& [fd, temp_path] = *temp;

  auto filled = fill_and_sync(fd.get(), chunks, exists ? &existing : nullptr);
  if (filled && ::close(fd.release()) != 0) filled = std::unexpected(errno_text(errno));
  if (filled && ::rename(temp_path.c_str(), target->c_str()) != 0) filled = std::unexpected(errno_text(errno));
  if (!filled) {
    ::unlink(temp_path.c_str());
    return filled;
  }
  // Make the rename itself durable.
  auto dir = target->parent_path().empty() ? std::filesystem::path(".") : target->parent_path();
  if (int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return {};
}

std::expected<void, std::string> write_file_atomic(const std::filesystem::path& path,
                                                   std::string_view content) {
  return write_file_atomic(path, std::span<const std::string_view>(&content, 1));
}

}  // namespace vyr
