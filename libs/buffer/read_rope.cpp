#include "buffer/read_rope.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "base/unique_fd.hpp"
#include "base/utf8.hpp"

namespace vyr {
namespace {

constexpr size_t kReadBlock = size_t{1} << 20;
constexpr const char* kNotUtf8 = "stream did not contain valid UTF-8";
constexpr const char* kNotRegular = "not a regular file";
constexpr const char* kStopped = "reading was stopped";
constexpr unsigned kMaxParts = 8;

std::string os_error(int error) { return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")"; }

// Length of the longest prefix of p[0, n) that does not end inside a char, so that a char cut by
// a read waits for the rest of its bytes.
size_t whole_chars(const char* p, size_t n) {
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    auto b = static_cast<unsigned char>(p[n - back]);
    if (is_utf8_continuation(b)) continue;
    size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return len > back ? n - back : n;
  }
  return n;
}

// Reads the file from byte `from` to byte `to` (or to its end, if it shrank) into `builder`, a
// block at a time.
std::optional<std::string> read_part(int fd, uint64_t from, uint64_t to, RopeBuilder& builder,
                                     const std::stop_token& stop) {
  std::string block(kReadBlock + 4, '\0');
  size_t carried = 0;
  uint64_t at = from;
  while (true) {
    if (stop.stop_requested()) return kStopped;
    auto want = static_cast<size_t>(std::min<uint64_t>(kReadBlock, to - at));
    ssize_t got = want == 0 ? 0 : ::pread(fd, block.data() + carried, want, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return os_error(errno);
    at += static_cast<uint64_t>(got);
    size_t size = carried + static_cast<size_t>(got);
    size_t whole = got == 0 ? size : whole_chars(block.data(), size);
    std::string_view text(block.data(), whole);
    if (!is_valid_utf8(text)) return kNotUtf8;
    builder.append(text);
    if (got == 0) return std::nullopt;
    carried = size - whole;
    std::memmove(block.data(), block.data() + whole, carried);
  }
}

// Where the parts start: even shares of the file, each moved past the continuation bytes it
// would start among so that every part starts at a char (at most three of them in valid text;
// in invalid text the part before takes them and finds the fault).
std::expected<std::vector<uint64_t>, std::string> part_starts(int fd, uint64_t size, unsigned parts) {
  std::vector<uint64_t> starts{0};
  for (unsigned i = 1; i < parts; ++i) {
    uint64_t at = size * i / parts;
    unsigned char head[4] = {};
    ssize_t got;
    do {
      got = ::pread(fd, head, sizeof head, static_cast<off_t>(at));
    } while (got < 0 && errno == EINTR);
    if (got < 0) return std::unexpected(os_error(errno));
    size_t skip = 0;
    while (skip < static_cast<size_t>(got) && is_utf8_continuation(head[skip])) ++skip;
    starts.push_back(std::max(starts.back(), at + skip));
  }
  return starts;
}

}  // namespace

std::expected<ReadText, std::string> read_rope(const std::filesystem::path& path, uint64_t part_bytes,
                                              std::stop_token stop) {
  // Only regular files: a device such as /dev/zero never ends, a FIFO waits for a writer, a
  // socket cannot be opened at all. The type is checked before opening, and again on what was
  // opened (O_NONBLOCK, so that a FIFO put there meanwhile does not wait either).
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return std::unexpected(std::string(kNotRegular));
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return std::unexpected(os_error(errno));
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(os_error(errno));
  if (!S_ISREG(info.st_mode)) return std::unexpected(std::string(kNotRegular));
  auto size = static_cast<uint64_t>(std::max<off_t>(info.st_size, 0));
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  auto parts = static_cast<unsigned>(std::clamp<uint64_t>(size / std::max<uint64_t>(part_bytes, 1), 1,
                                                          std::min(threads, kMaxParts)));
  auto starts = part_starts(fd.get(), size, parts);
  if (!starts) return std::unexpected(std::move(starts.error()));

  auto part_end = [&](unsigned i) { return i + 1 < parts ? (*starts)[i + 1] : size; };
  std::vector<RopeBuilder> builders(parts);
  // The first builder takes the others' leaves in the end.
  builders[0].reserve(size);
  for (unsigned i = 1; i < parts; ++i) builders[i].reserve(part_end(i) - (*starts)[i]);
  std::vector<std::optional<std::string>> errors(parts);
  auto run = [&](unsigned i) {
    uint64_t end = part_end(i);
    errors[i] = read_part(fd.get(), (*starts)[i], end, builders[i], stop);
  };
  {
    std::vector<std::jthread> helpers;
    for (unsigned i = 1; i < parts; ++i) helpers.emplace_back(run, i);
    run(0);
  }
  for (const auto& error : errors) {
    if (error) return std::unexpected(*error);
  }
  for (unsigned i = 1; i < parts; ++i) builders[0].append_built(std::move(builders[i]));
  return ReadText{builders[0].finish(), file_stamp(info)};
}

}  // namespace vyr
