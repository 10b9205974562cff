#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <stop_token>
#include <string>

#include "base/file_stamp.hpp"
#include "buffer/rope.hpp"

namespace vyr {

// Parts of at least this many bytes are read and built on threads of their own.
inline constexpr uint64_t kOpenPartBytes = uint64_t{16} << 20;

// Reads a UTF-8 file into a rope, checking it as it goes, without ever holding the whole text
// outside the rope. A large file is cut into parts of at least `part_bytes` at char starts, and
// each part is read and built on its own thread: most of the time of opening a large file goes
// to the kernel copying the file out and handing out fresh zeroed memory for the rope, and both
// proceed in parallel. Only regular files are read ("not a regular file" otherwise), and never
// past their size at open, so a file that grows meanwhile cannot grow the rope without bound.
// A stop request ends the read between blocks, so a read no one waits for gives its memory back
// soon. The error text is what the user sees.
struct ReadText {
  Rope text;
  FileStamp stamp;  // of the file as it was opened
};

std::expected<ReadText, std::string> read_rope(const std::filesystem::path& path, uint64_t part_bytes = kOpenPartBytes,
                                              std::stop_token stop = {});

}  // namespace vyr
