/*
 * Exercises the fixed-size block allocator through alignment, reuse, cross-thread release and, in
 * address-sanitizer builds, detection of stale writes. Tests fill blocks with a byte pattern and
 * read it back, so two blocks sharing memory would show as a wrong byte. Memory use is judged by
 * the difference from a mapped-bytes reading taken before the pool exists, since that counter
 * belongs to the class and not to one pool.
 */
#include "buffer/block_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace vyr {
namespace {

constexpr size_t kBlock = 192;
// Enough blocks to fill a few chunks, so that chunk edges and chunk turnover are crossed.
constexpr size_t kManyBlocks = BlockPool::kChunkBytes / kBlock * 3 + 7;

std::vector<void*> allocate_many(BlockPool& pool, size_t count) {
  std::vector<void*> blocks;
  blocks.reserve(count);
  for (size_t i = 0; i < count; ++i) blocks.push_back(pool.allocate());
  return blocks;
}

// The fill value repeats after 256 blocks, so the pattern alone would miss an overlap between
// blocks 0 and 256. The address check closes that gap.
TEST(BlockPool, BlocksAreAlignedAndDisjoint) {
  BlockPool pool(kBlock);
  std::vector<void*> blocks = allocate_many(pool, kManyBlocks);
  for (size_t i = 0; i < blocks.size(); ++i) {
    ASSERT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % BlockPool::kAlign, 0u);
    std::memset(blocks[i], static_cast<int>(i & 0xFF), kBlock);
  }
  // Sorting a copy keeps `blocks` in allocation order, which the pattern check below needs to
  // match index to byte.
  std::vector<void*> sorted = blocks;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 1; i < sorted.size(); ++i) {
    ASSERT_GE(static_cast<char*>(sorted[i]) - static_cast<char*>(sorted[i - 1]), static_cast<ptrdiff_t>(kBlock));
  }
  // Every block still holds its own pattern: no block was written over by another.
  for (size_t i = 0; i < blocks.size(); ++i) {
    auto* bytes = static_cast<unsigned char*>(blocks[i]);
    ASSERT_EQ(bytes[0], i & 0xFF);
    ASSERT_EQ(bytes[kBlock - 1], i & 0xFF);
  }
  for (void* block : blocks) pool.release(block);
}

TEST(BlockPool, FreedBlocksAreReusedAndEmptyChunksUnmapped) {
  uint64_t before = BlockPool::mapped_bytes();
  {
    BlockPool pool(kBlock);
    std::vector<void*> blocks = allocate_many(pool, kManyBlocks);
    uint64_t peak = BlockPool::mapped_bytes();
    // Three chunks hold at most kChunkBytes / kBlock * 3 blocks, so the 7 extra ones force a
    // fourth.
    EXPECT_GE(peak - before, 4 * BlockPool::kChunkBytes);

    // Churn within the freed room maps nothing new.
    for (size_t i = 0; i < blocks.size(); i += 2) pool.release(blocks[i]);
    // The odd-numbered blocks stay live, and the new pointers replace the released ones so that
    // the last loop releases no block twice.
    for (size_t i = 0; i < blocks.size(); i += 2) blocks[i] = pool.allocate();
    EXPECT_EQ(BlockPool::mapped_bytes(), peak);

    for (void* block : blocks) pool.release(block);
    // One empty chunk stays mapped for the next allocation.
    EXPECT_EQ(BlockPool::mapped_bytes() - before, BlockPool::kChunkBytes);
  }
  EXPECT_EQ(BlockPool::mapped_bytes(), before);
}

TEST(BlockPool, BlocksMayBeReleasedOnOtherThreads) {
  uint64_t before = BlockPool::mapped_bytes();
  BlockPool pool(kBlock);
  constexpr size_t kThreads = 4;
  constexpr size_t kPerThread = 20000;
  // Sized up front so that each maker appends to its own vector without a lock. The jthreads join
  // at the end of their scope, before the lists are read.
  std::vector<std::vector<void*>> made(kThreads);
  {
    std::vector<std::jthread> makers;
    for (size_t t = 0; t < kThreads; ++t) {
      makers.emplace_back([&pool, &made, t] {
        for (size_t i = 0; i < kPerThread; ++i) {
          void* block = pool.allocate();
          std::memset(block, static_cast<int>(t), kBlock);
          made[t].push_back(block);
        }
      });
    }
  }
  // Each thread releases another's blocks while the others still allocate and release.
  {
    std::vector<std::jthread> releasers;
    for (size_t t = 0; t < kThreads; ++t) {
      releasers.emplace_back([&pool, &made, t] {
        // Thread 3 releases the blocks of thread 0, so each list has exactly one releaser.
        size_t owner = (t + 1) % kThreads;
        for (void* block : made[owner]) {
          EXPECT_EQ(*static_cast<unsigned char*>(block), owner);
          pool.release(block);
          pool.release(pool.allocate());
        }
      });
    }
  }
  EXPECT_EQ(BlockPool::mapped_bytes() - before, BlockPool::kChunkBytes);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(BlockPoolDeathTest, UseAfterReleaseIsCaught) {
  BlockPool pool(kBlock);
  // Volatile keeps the compiler from dropping the write to released memory.
  auto* block = static_cast<volatile char*>(pool.allocate());
  pool.release(const_cast<char*>(block));
  EXPECT_DEATH(block[kBlock / 2] = 1, "use-after-poison");
}
#endif

}  // namespace
}  // namespace vyr
