#include "git/libgit2_allocator.hpp"

#include <git2/errors.h>
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace vyr {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t round_up(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

// The large blocks handed out, each a mapping that starts on a huge-page boundary, by start.
class LargeBlocks {
 public:
  // A zeroed block of at least `bytes`; null when the system has no room.
  void* allocate(size_t bytes) {
    if (bytes > SIZE_MAX - 2 * kHugePage) return nullptr;
    const size_t length = round_up(bytes, kHugePage);
    // Reserved one huge page longer, then trimmed to an aligned start, so that the kernel can
    // back every huge page of the block with one.
    auto* reserved = static_cast<char*>(
        ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (reserved == MAP_FAILED) return nullptr;
    auto* start = reinterpret_cast<char*>(round_up(reinterpret_cast<uintptr_t>(reserved), kHugePage));
    if (start != reserved) ::munmap(reserved, static_cast<size_t>(start - reserved));
    if (char* end = start + length; end != reserved + length + kHugePage)
      ::munmap(end, static_cast<size_t>(reserved + length + kHugePage - end));
    ::madvise(start, length, MADV_HUGEPAGE);  // a hint: without huge pages the block still works
    std::lock_guard lock(mutex_);
    lengths_.emplace(start, length);
    return start;
  }

  // The usable length of `block`; none when it is not a large block.
  std::optional<size_t> length(const void* block) {
    if (reinterpret_cast<uintptr_t>(block) % kHugePage != 0) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto it = lengths_.find(block);
    return it == lengths_.end() ? std::nullopt : std::optional(it->second);
  }

  // Unmaps `block` when it is a large block; false otherwise.
  bool release(void* block) {
    if (reinterpret_cast<uintptr_t>(block) % kHugePage != 0) return false;
    size_t length = 0;
    {
      std::lock_guard lock(mutex_);
      auto it = lengths_.find(block);
      if (it == lengths_.end()) return false;
      length = it->second;
      lengths_.erase(it);
    }
    ::munmap(block, length);
    return true;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<const void*, size_t> lengths_;
};

LargeBlocks& large_blocks() {
  static auto* blocks = new LargeBlocks();  // outlives every static that frees through the library
  return *blocks;
}

std::atomic<bool> library_initialised{false};

// A null block is the library's out-of-memory error, set as its own allocator sets it once its
// per-thread error state exists.
void* reported(void* block) {
  if (block == nullptr && library_initialised.load(std::memory_order_acquire)) git_error_set_oom();
  return block;
}

void* allocate(size_t bytes, const char* /*file*/, int /*line*/) {
  return reported(bytes >= kLargeLibgit2Block ? large_blocks().allocate(bytes) : std::malloc(bytes));
}

void release(void* block) {
  if (block != nullptr && !large_blocks().release(block)) std::free(block);
}

std::optional<size_t> product(size_t count, size_t size) {
  size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) return std::nullopt;
  return bytes;
}

void* allocate_zeroed(size_t count, size_t size, const char* file, int line) {
  const auto bytes = product(count, size);
  if (!bytes) return reported(nullptr);
  if (*bytes >= kLargeLibgit2Block) return allocate(*bytes, file, line);  // fresh mappings are zeroed
  return reported(std::calloc(count, size));
}

void* reallocate(void* block, size_t bytes, const char* file, int line) {
  if (block == nullptr) return allocate(bytes, file, line);
  if (auto length = large_blocks().length(block)) {
    if (bytes <= *length) return block;
    void* grown = allocate(bytes, file, line);
    if (grown == nullptr) return nullptr;
    std::memcpy(grown, block, *length);
    release(block);
    return grown;
  }
  if (bytes < kLargeLibgit2Block) return reported(std::realloc(block, bytes));
  void* grown = allocate(bytes, file, line);
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, block, std::min(::malloc_usable_size(block), bytes));
  std::free(block);
  return grown;
}

void* reallocate_array(void* block, size_t count, size_t size, const char* file, int line) {
  const auto bytes = product(count, size);
  return bytes ? reallocate(block, *bytes, file, line) : reported(nullptr);
}

void* allocate_array(size_t count, size_t size, const char* file, int line) {
  const auto bytes = product(count, size);
  return bytes ? allocate(*bytes, file, line) : reported(nullptr);
}

// `length` bytes of `text` and a terminating zero.
char* copied(const char* text, size_t length, const char* file, int line) {
  if (length == SIZE_MAX) return static_cast<char*>(reported(nullptr));
  auto* copy = static_cast<char*>(allocate(length + 1, file, line));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

char* duplicate(const char* text, const char* file, int line) { return copied(text, std::strlen(text), file, line); }

char* duplicate_at_most(const char* text, size_t most, const char* file, int line) {
  return copied(text, ::strnlen(text, most), file, line);
}

char* duplicate_exactly(const char* text, size_t length, const char* file, int line) {
  return copied(text, length, file, line);
}

}  // namespace

git_allocator libgit2_allocator() {
  return git_allocator{
      .gmalloc = allocate,
      .gcalloc = allocate_zeroed,
      .gstrdup = duplicate,
      .gstrndup = duplicate_at_most,
      .gsubstrdup = duplicate_exactly,
      .grealloc = reallocate,
      .greallocarray = reallocate_array,
      .gmallocarray = allocate_array,
      .gfree = release,
  };
}

void mark_libgit2_initialised() { library_initialised.store(true, std::memory_order_release); }

bool is_large_libgit2_block(const void* block) { return large_blocks().length(block).has_value(); }

}  // namespace vyr
