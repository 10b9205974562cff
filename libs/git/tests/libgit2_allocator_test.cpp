#include "git/libgit2_allocator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "git/libgit2.hpp"
#include "git/status_walk.hpp"
#include "git/tests/git_repo.hpp"

namespace vyr {
namespace {

using testing::GitRepo;

constexpr size_t kLarge = kLargeLibgit2Block;

void fill(void* block, size_t bytes, unsigned seed) {
  auto* p = static_cast<unsigned char*>(block);
  for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>((i * 31 + seed) & 0xff);
}

// The first `bytes` of `block` as fill() wrote them.
bool holds_fill(const void* block, size_t bytes, unsigned seed) {
  const auto* p = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < bytes; ++i)
    if (p[i] != static_cast<unsigned char>((i * 31 + seed) & 0xff)) return false;
  return true;
}

// Growing and shrinking across the large-block size keeps what the block held, and the block is
// large exactly when it has to be.
TEST(Libgit2Allocator, ReallocationKeepsTheContentAcrossTheLargeBlockSize) {
  struct Case {
    const char* name;
    size_t from;
    size_t to;
    bool large_after;
  };
  const Case cases[] = {
      {"small to small", 100, 5'000, false},
      {"small to large", 64'000, kLarge + 10, true},
      {"large to larger", kLarge + 10, 3 * kLarge, true},
      {"large to smaller stays large", 3 * kLarge, 1'000, true},
  };
  const git_allocator allocator = libgit2_allocator();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* block = allocator.gmalloc(c.from, __FILE__, __LINE__);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(is_large_libgit2_block(block), c.from >= kLarge);
    fill(block, c.from, 7);
    void* moved = allocator.grealloc(block, c.to, __FILE__, __LINE__);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(is_large_libgit2_block(moved), c.large_after);
    EXPECT_TRUE(holds_fill(moved, std::min(c.from, c.to), 7));
    fill(moved, c.to, 9);  // the whole new size is writable
    allocator.gfree(moved);
    if (moved != block) {
      EXPECT_FALSE(is_large_libgit2_block(block));
    }
  }
}

TEST(Libgit2Allocator, ZeroedArraysStringsAndOverflow) {
  const git_allocator allocator = libgit2_allocator();
  for (size_t bytes : {size_t{4'096}, 2 * kLarge}) {
    // A large block reused after a free must still come back zeroed.
    void* dirty = allocator.gmalloc(bytes, __FILE__, __LINE__);
    fill(dirty, bytes, 3);
    allocator.gfree(dirty);
    auto* zeroed = static_cast<unsigned char*>(allocator.gcalloc(bytes / 8, 8, __FILE__, __LINE__));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(std::count(zeroed, zeroed + bytes, 0), static_cast<std::ptrdiff_t>(bytes));
    allocator.gfree(zeroed);
  }
  // An overflowing size fails as the library's own allocator fails: null, and its out-of-memory
  // error set.
  ensure_libgit2();
  EXPECT_EQ(allocator.gmallocarray(SIZE_MAX / 2, 3, __FILE__, __LINE__), nullptr);
  ASSERT_NE(git_error_last(), nullptr);
  EXPECT_EQ(git_error_last()->klass, GIT_ERROR_NOMEMORY);
  git_error_clear();
  EXPECT_EQ(allocator.gcalloc(SIZE_MAX / 2, 3, __FILE__, __LINE__), nullptr);
  ASSERT_NE(git_error_last(), nullptr);
  EXPECT_EQ(git_error_last()->klass, GIT_ERROR_NOMEMORY);

  char* most = allocator.gstrndup("abcdef", 3, __FILE__, __LINE__);
  char* shorter = allocator.gstrndup("ab", 10, __FILE__, __LINE__);
  char* exact = allocator.gsubstrdup("abc\0def", 5, __FILE__, __LINE__);
  char* whole = allocator.gstrdup("status", __FILE__, __LINE__);
  EXPECT_STREQ(most, "abc");
  EXPECT_STREQ(shorter, "ab");
  EXPECT_EQ(std::memcmp(exact, "abc\0d\0", 6), 0);
  EXPECT_STREQ(whole, "status");
  for (char* text : {most, shorter, exact, whole}) allocator.gfree(text);
}

// Through the library itself: a blob larger than a large block reads back byte for byte, and the
// status of a work tree whose index file is larger than one is what git reports.
TEST(Libgit2Allocator, TheLibraryReadsLargeObjectsAndIndexesThroughIt) {
  GitRepo repo;
  std::string big;
  for (int i = 0; big.size() < 3 * kLarge; ++i) big += "row " + std::to_string(i) + " of a large file\n";
  repo.write("big.txt", big);
  for (int i = 0; i < 16'000; ++i) repo.write("many/folder_" + std::to_string(i % 40) + "/f" + std::to_string(i), "x");
  repo.commit("large");
  repo.write("many/folder_3/f3", "changed");
  ASSERT_GT(std::filesystem::file_size(repo / ".git/index"), kLarge);

  auto opened = discover_repository(repo.path());
  ASSERT_TRUE(opened) << opened.error();
  auto blob = blob_at_path(opened->get(), commit_tree(head_commit(opened->get())->get())->get(), "big.txt");
  ASSERT_TRUE(blob && *blob);
  EXPECT_EQ(blob_bytes((*blob)->get()), big);

  auto walk = status_walk(opened->get());
  ASSERT_TRUE(walk) << walk.error();
  EXPECT_EQ(*walk, (PathStatusMap{{"many/folder_3/f3", FileStatus::Modified}}));
}

}  // namespace
}  // namespace vyr
