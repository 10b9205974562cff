#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace vyr {

// Fixed-size blocks carved from 2 MiB-aligned chunks that ask the kernel for huge pages, so that
// a large tree of blocks costs few TLB entries. Blocks may be released on any thread. A chunk is
// unmapped once all its blocks are free, except for one empty chunk kept to absorb churn.
// Blocks are 64-byte aligned; the block size must be a multiple of 64.
class BlockPool {
 public:
  static constexpr size_t kChunkBytes = size_t{2} << 20;
  static constexpr size_t kAlign = 64;

  explicit BlockPool(size_t block_bytes);
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  ~BlockPool();

  size_t block_bytes() const { return block_bytes_; }
  void* allocate();
  void release(void* block) noexcept;

  // Bytes mapped by every pool in the process.
  static uint64_t mapped_bytes();

 private:
  struct Chunk;
  struct FreeBlock;

  Chunk* map_chunk();
  void unmap_chunk(Chunk* chunk);
  void link(Chunk* chunk);
  void unlink(Chunk* chunk);

  size_t block_bytes_;
  std::mutex mutex_;
  Chunk* open_ = nullptr;   // chunks with room, most recently freed into first
  Chunk* spare_ = nullptr;  // the one empty chunk kept mapped
};

}  // namespace vyr
