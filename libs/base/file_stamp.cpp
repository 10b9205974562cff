/*
 * Turns a stat result into a stamp, folding seconds and nanoseconds into one signed count so that
 * times compare as single numbers. A path that stat refuses gives no stamp, whatever the reason
 * for the failure.
 */
#include "base/file_stamp.hpp"

#include <time.h>

namespace vyr {

FileStamp file_stamp(const struct stat& info) {
  return {.device = static_cast<uint64_t>(info.st_dev),
          .inode = static_cast<uint64_t>(info.st_ino),
          .size = static_cast<uint64_t>(info.st_size),
          .modified_ns = static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::optional<FileStamp> file_stamp_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return file_stamp(info);
}

int64_t file_clock_now_ns() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace vyr
