#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vyr {

// Reads the whole file `name`, relative to the folder `dir_fd` (AT_FDCWD for the working
// folder). A missing file gives nullopt; any other failure gives its errno.
std::expected<std::optional<std::string>, int> read_file_at(int dir_fd, const char* name);

// A whole file mapped read-only with all its pages at once: for a large file read once, where a
// copy in fresh memory would take a page fault every few kilobytes.
class MappedFile {
 public:
  // The file at `path`; a failure gives its errno.
  static std::expected<MappedFile, int> open(const char* path);

  MappedFile(MappedFile&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  MappedFile(void* data, std::size_t size) : data_(data), size_(size) {}
  void unmap();

  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace vyr
