#include "base/atomic_write.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "base/unique_fd.hpp"
#include "base/utf8.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinkHops = 40;
// How much of the file's name its temporaries show: enough to recognise, short enough that a
// name of 255 bytes still leaves room for the rest.
constexpr size_t kTempNameShownBytes = 24;
constexpr std::string_view kTempEnd = ".tmp";

std::string errno_text(int error) { return std::strerror(error); }

std::string random_suffix() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out(8, 'x');
  for (char& c : out) c = kAlphabet[rng() % (sizeof(kAlphabet) - 1)];
  return out;
}

fs::path folder_of(const fs::path& target) {
  return target.parent_path().empty() ? fs::path(".") : target.parent_path();
}

// ".{start of the name}.vyr-{key of the whole name}-": every temporary of one file starts so
// (at most 47 bytes), which lets the next save of that file find the ones a crash left behind.
std::string temp_prefix(const fs::path& target) {
  const std::string name = target.filename().native();
  size_t shown = std::min(name.size(), kTempNameShownBytes);
  while (shown > 0 && shown < name.size() && is_utf8_continuation(static_cast<unsigned char>(name[shown]))) --shown;
  uint64_t key = 0xcbf29ce484222325u;  // FNV-1a
  for (unsigned char c : name) key = (key ^ c) * 0x100000001b3u;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(key));
  return "." + name.substr(0, shown) + ".vyr-" + hex + "-";
}

// Removes this file's temporaries that no save holds any more: a save keeps its temporary
// locked from creation to rename, so one that can be locked was left by a killed process.
void remove_stale_temps(const fs::path& folder, const std::string& prefix) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (!name.starts_with(prefix) || !name.ends_with(kTempEnd)) continue;
    UniqueFd temp(::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (temp.valid() && ::flock(temp.get(), LOCK_EX | LOCK_NB) == 0) ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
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

std::expected<void, std::string> write_chunks(int fd, std::span<const std::string_view> chunks) {
  for (auto chunk : chunks) {
    if (auto written = write_all(fd, chunk); !written) return written;
  }
  return {};
}

std::expected<FileStamp, std::string> sync_and_stamp(int fd) {
  struct stat info {};
  if (::fsync(fd) != 0 || ::fstat(fd, &info) != 0) return std::unexpected(errno_text(errno));
  return file_stamp(info);
}

// Makes a rename into the folder of `target` durable.
void sync_folder_of(const fs::path& target) {
  if (UniqueFd dir(::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir.valid()) {
    ::fsync(dir.get());
  }
}

// Opens a fresh, locked temporary file beside `target`; the error is an errno.
std::expected<std::pair<UniqueFd, fs::path>, int> create_temp_beside(const fs::path& target) {
  const auto prefix = temp_prefix(target);
  remove_stale_temps(folder_of(target), prefix);
  for (int attempt = 0; attempt < 16; ++attempt) {
    auto temp = folder_of(target) / (prefix + random_suffix() + std::string(kTempEnd));
    UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.valid()) {
      ::flock(fd.get(), LOCK_EX);
      return std::pair{std::move(fd), temp};
    }
    if (errno != EEXIST) return std::unexpected(errno);
  }
  return std::unexpected(EEXIST);
}

// Gives the temporary the replaced file's mode, owner and group. False when the owner or group
// cannot be kept (someone else's file, writable to us through its group or mode).
std::expected<bool, std::string> take_over_identity(int fd, const struct stat& existing) {
  if (::fchmod(fd, existing.st_mode & 07777) != 0) return std::unexpected(errno_text(errno));
  struct stat made {};
  if (::fstat(fd, &made) != 0) return std::unexpected(errno_text(errno));
  if (made.st_uid == existing.st_uid && made.st_gid == existing.st_gid) return true;
  return ::fchown(fd, existing.st_uid, existing.st_gid) == 0;
}

// Overwrites `target` where it is, for when no temporary can replace it: its folder refuses
// new files, the replacement could not keep its owner, or other names share the file. This is
// not atomic, so the whole text is ready in memory first, the room for it is reserved before
// the first byte changes (a full disk fails here, with the file untouched), and the end is cut
// and synced after the last byte is written.
std::expected<FileStamp, std::string> write_in_place(const fs::path& target, std::span<const std::string_view> chunks) {
  // Not blocking: the path may have turned into a pipe since it was looked at.
  UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) return std::unexpected(errno_text(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(errno_text(errno));
  if (!S_ISREG(info.st_mode)) return std::unexpected("not a regular file");
  off_t total = 0;
  for (auto chunk : chunks) total += static_cast<off_t>(chunk.size());
  if (total > 0 && ::fallocate(fd.get(), 0, 0, total) != 0 && errno != EOPNOTSUPP) {
    return std::unexpected(errno_text(errno));
  }
  if (auto written = write_chunks(fd.get(), chunks); !written) return std::unexpected(written.error());
  if (::ftruncate(fd.get(), total) != 0) return std::unexpected(errno_text(errno));
  return sync_and_stamp(fd.get());
}

// Fills the locked temporary and renames it over `target` (before closing it, so that no other
// save takes it for a stale one); an empty result means the replacement could not keep the
// file's owner and nothing was changed.
std::expected<std::optional<FileStamp>, std::string> replace_through_temp(const fs::path& target, int fd,
                                                                          const fs::path& temp,
                                                                          std::span<const std::string_view> chunks,
                                                                          const struct stat* existing) {
  if (auto written = write_chunks(fd, chunks); !written) return std::unexpected(written.error());
  if (existing != nullptr) {
    auto kept = take_over_identity(fd, *existing);
    if (!kept) return std::unexpected(kept.error());
    if (!*kept) return std::nullopt;
  }
  auto stamp = sync_and_stamp(fd);
  if (!stamp) return std::unexpected(stamp.error());
  if (::rename(temp.c_str(), target.c_str()) != 0) return std::unexpected(errno_text(errno));
  sync_folder_of(target);
  return *stamp;
}

// Writes a file that has other names (hard links) in its own inode, which a rename would cut
// from them. The new text goes to a synced temporary beside it first, so that a crash while the
// file itself is rewritten leaves the whole text on disk; the temporary goes once the file is
// synced.
std::expected<FileStamp, std::string> write_linked_file(const fs::path& target, std::span<const std::string_view> chunks,
                                                        const struct stat& existing) {
  auto temp = create_temp_beside(target);
  if (!temp) {
    if (temp.error() == EACCES || temp.error() == EPERM) return write_in_place(target, chunks);
    return std::unexpected(errno_text(temp.error()));
  }
  auto& [fd, temp_path] = *temp;
  std::expected<FileStamp, std::string> written;
  if (::fchmod(fd.get(), existing.st_mode & 0777) != 0) written = std::unexpected(errno_text(errno));
  if (written) {
    if (auto copied = write_chunks(fd.get(), chunks); !copied) written = std::unexpected(copied.error());
  }
  if (written) written = sync_and_stamp(fd.get());
  if (written) written = write_in_place(target, chunks);
  ::unlink(temp_path.c_str());
  return written;
}

}  // namespace

std::expected<fs::path, std::string> resolve_symlinks(const fs::path& path) {
  fs::path current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::error_code ec;
    auto target = fs::read_symlink(current, ec);
    if (ec) return std::unexpected(ec.message());
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return std::unexpected(errno_text(ELOOP));
}

std::expected<FileStamp, std::string> write_file_atomic(const fs::path& path,
                                                        std::span<const std::string_view> chunks) {
  auto target = resolve_symlinks(path);
  if (!target) return std::unexpected(target.error());

  struct stat existing {};
  const bool exists = ::stat(target->c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return std::unexpected(errno_text(EISDIR));
  // A pipe, socket or device would block the save or take the text somewhere else.
  if (exists && !S_ISREG(existing.st_mode)) return std::unexpected("not a regular file");
  // A rename would replace a file we may not write (our own read-only file, someone else's).
  if (exists && ::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0) {
    return std::unexpected(errno_text(errno));
  }
  if (exists && existing.st_nlink > 1) return write_linked_file(*target, chunks, existing);

  auto temp = create_temp_beside(*target);
  if (!temp) {
    if (exists && (temp.error() == EACCES || temp.error() == EPERM)) return write_in_place(*target, chunks);
    return std::unexpected(errno_text(temp.error()));
  }
  auto& [fd, temp_path] = *temp;
  auto replaced = replace_through_temp(*target, fd.get(), temp_path, chunks, exists ? &existing : nullptr);
  if (replaced && *replaced) return **replaced;
  ::unlink(temp_path.c_str());
  if (!replaced) return std::unexpected(replaced.error());
  return write_in_place(*target, chunks);
}

std::expected<void, std::string> replace_file_atomic(const fs::path& path, std::string_view content, mode_t mode) {
  auto temp = create_temp_beside(path);
  if (!temp) return std::unexpected(errno_text(temp.error()));
  auto& [fd, temp_path] = *temp;
  auto written = write_all(fd.get(), content);
  if (written && ::fchmod(fd.get(), mode) != 0) written = std::unexpected(errno_text(errno));
  if (written && ::fsync(fd.get()) != 0) written = std::unexpected(errno_text(errno));
  if (written && ::rename(temp_path.c_str(), path.c_str()) != 0) written = std::unexpected(errno_text(errno));
  if (!written) {
    ::unlink(temp_path.c_str());
    return written;
  }
  sync_folder_of(path);
  return {};
}

std::expected<FileStamp, std::string> write_file_atomic(const fs::path& path, std::string_view content) {
  return write_file_atomic(path, std::span<const std::string_view>(&content, 1));
}

}  // namespace vyr
