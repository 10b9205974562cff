#include "buffer/block_pool.hpp"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <atomic>
#include <new>

#include "base/fatal.hpp"

namespace vyr {
namespace {

std::atomic<uint64_t> g_mapped_bytes{0};

// A chunk-aligned region: over-map by one chunk, then trim both ends.
char* map_aligned(size_t bytes) {
  size_t span = bytes + BlockPool::kChunkBytes;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  auto start = reinterpret_cast<uintptr_t>(raw);
  uintptr_t aligned = (start + BlockPool::kChunkBytes - 1) & ~(uintptr_t{BlockPool::kChunkBytes} - 1);
  if (aligned > start) munmap(raw, aligned - start);
  size_t tail = start + span - (aligned + bytes);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  // Huge pages are a speed-up only; without them the chunk still works.
  madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
  // Blocks are handed out from one chunk until it is full, so its pages are soon all needed (a
  // small text costs a chunk per block size): the kernel fills them in one call rather than one
  // fault at a time. On a virtual machine each fault traps to the host, and faulting a large
  // file's rope in page by page cost ten times the zeroing itself. Older kernels refuse the
  // advice; pages then come by fault.
  madvise(reinterpret_cast<void*>(aligned), bytes, MADV_POPULATE_WRITE);
  return reinterpret_cast<char*>(aligned);
}

}  // namespace

struct BlockPool::FreeBlock {
  FreeBlock* next;
};

// Sits at the start of its chunk, so a block finds its chunk by masking its address.
struct BlockPool::Chunk {
  Chunk* prev = nullptr;
  Chunk* next = nullptr;
  FreeBlock* free = nullptr;
  char* bump = nullptr;  // blocks from here to `end` were never handed out
  char* end = nullptr;
  size_t live = 0;
  bool linked = false;

  bool full() const { return free == nullptr && bump == end; }
};

BlockPool::BlockPool(size_t block_bytes) : block_bytes_(block_bytes) {
  if (block_bytes == 0 || block_bytes % kAlign != 0 || block_bytes > kChunkBytes / 4) fatal("bad block size");
}

BlockPool::~BlockPool() {
  while (open_ != nullptr) {
    Chunk* chunk = open_;
    unlink(chunk);
    if (chunk->live == 0) unmap_chunk(chunk);
  }
}

uint64_t BlockPool::mapped_bytes() { return g_mapped_bytes.load(std::memory_order_relaxed); }

BlockPool::Chunk* BlockPool::map_chunk() {
  char* base = map_aligned(kChunkBytes);
  g_mapped_bytes.fetch_add(kChunkBytes, std::memory_order_relaxed);
  size_t header = (sizeof(Chunk) + kAlign - 1) / kAlign * kAlign;
  auto* chunk = ::new (base) Chunk;
  chunk->bump = base + header;
  chunk->end = chunk->bump + (kChunkBytes - header) / block_bytes_ * block_bytes_;
  ASAN_POISON_MEMORY_REGION(chunk->bump, static_cast<size_t>(chunk->end - chunk->bump));
  return chunk;
}

void BlockPool::unmap_chunk(Chunk* chunk) {
  ASAN_UNPOISON_MEMORY_REGION(chunk, kChunkBytes);
  munmap(chunk, kChunkBytes);
  g_mapped_bytes.fetch_sub(kChunkBytes, std::memory_order_relaxed);
}

void BlockPool::link(Chunk* chunk) {
  chunk->prev = nullptr;
  chunk->next = open_;
  if (open_ != nullptr) open_->prev = chunk;
  open_ = chunk;
  chunk->linked = true;
}

void BlockPool::unlink(Chunk* chunk) {
  if (chunk->prev != nullptr) chunk->prev->next = chunk->next;
  if (chunk->next != nullptr) chunk->next->prev = chunk->prev;
  if (open_ == chunk) open_ = chunk->next;
  chunk->linked = false;
}

void* BlockPool::allocate() {
  std::lock_guard lock(mutex_);
  if (open_ == nullptr) link(map_chunk());
  Chunk* chunk = open_;
  if (chunk == spare_) spare_ = nullptr;
  void* block;
  if (chunk->free != nullptr) {
    block = chunk->free;
    ASAN_UNPOISON_MEMORY_REGION(block, block_bytes_);
    chunk->free = chunk->free->next;
  } else {
    block = chunk->bump;
    ASAN_UNPOISON_MEMORY_REGION(block, block_bytes_);
    chunk->bump += block_bytes_;
  }
  ++chunk->live;
  if (chunk->full()) unlink(chunk);
  return block;
}

void BlockPool::release(void* block) noexcept {
  auto* chunk = reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{kChunkBytes} - 1));
  std::lock_guard lock(mutex_);
  auto* freed = ::new (block) FreeBlock{chunk->free};
  chunk->free = freed;
  ASAN_POISON_MEMORY_REGION(block, block_bytes_);
  if (!chunk->linked) link(chunk);
  if (--chunk->live > 0) return;
  if (spare_ == nullptr) {
    spare_ = chunk;
    return;
  }
  unlink(chunk);
  unmap_chunk(chunk);
}

}  // namespace vyr
