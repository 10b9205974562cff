#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/file_stamp.hpp"

namespace vyr {

// Replaces the whole content of `path` with the concatenated chunks, atomically: a temporary
// file in the same folder (".{name}.vyr-{key}-{random}.tmp") is written, synced and renamed over
// the target; temporaries of the same file that a killed save left behind are removed first.
// An existing file keeps its mode, owner and group; a new one gets 0666 less the umask. A file
// the process may not write is refused ("Permission denied"), never replaced. When the folder
// refuses the temporary, or the owner could not be kept, a writable file is overwritten in
// place instead. When `path` is a symbolic link, the file it points at is written and the link
// stays. A file with other names (hard links) is written in place too, so that every name shows
// the new text, once a synced copy of that text is beside it. Anything but a regular file is
// refused ("not a regular file"). Returns the stamp of the written file; the error text is what
// the user sees.
std::expected<FileStamp, std::string> write_file_atomic(const std::filesystem::path& path,
                                                        std::span<const std::string_view> chunks);

std::expected<FileStamp, std::string> write_file_atomic(const std::filesystem::path& path, std::string_view content);

// Puts a new file holding `content`, with permission bits `mode`, at `path`: a temporary beside
// it is written, synced and renamed over it. Unlike write_file_atomic, a symbolic link at `path`
// is itself replaced, never written through, and the old file's mode is not kept.
std::expected<void, std::string> replace_file_atomic(const std::filesystem::path& path, std::string_view content,
                                                     mode_t mode);

// Follows symbolic links from `path` until a non-link (possibly missing) path remains.
std::expected<std::filesystem::path, std::string> resolve_symlinks(const std::filesystem::path& path);

}  // namespace vyr
