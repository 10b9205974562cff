#include "base/atomic_write.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>

#include "base/testing/temp_dir.hpp"

namespace fs = std::filesystem;
using vyr::testing::read_file;
using vyr::testing::TempDir;

namespace {

mode_t mode_of(const fs::path& p) {
  struct stat info{};
  EXPECT_EQ(::stat(p.c_str(), &info), 0);
  return info.st_mode & 07777;
}

size_t entries_in(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

}  // namespace

TEST(AtomicWrite, NewFileGetsDefaultModeLessUmaskAndContentOfAllChunks) {
  TempDir dir;
  mode_t old_umask = ::umask(022);
  std::array<std::string_view, 3> chunks{"one\r\n", "", "two"};
  auto result = vyr::write_file_atomic(dir / "new.txt", chunks);
  ::umask(old_umask);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_file(dir / "new.txt"), "one\r\ntwo");
  EXPECT_EQ(mode_of(dir / "new.txt"), 0644u);
  EXPECT_EQ(entries_in(dir.path()), 1u) << "no temporary file may be left behind";
}

TEST(AtomicWrite, ReplacingKeepsTheExistingMode) {
  TempDir dir;
  auto file = dir.write("script.sh", "old content that is longer");
  ASSERT_EQ(::chmod(file.c_str(), 0751), 0);
  ASSERT_TRUE(vyr::write_file_atomic(file, "new"));
  EXPECT_EQ(read_file(file), "new");
  EXPECT_EQ(mode_of(file), 0751u);
}

TEST(AtomicWrite, WritesThroughSymlinksToTheirTarget) {
  TempDir dir;
  auto target = dir.write("real/target.txt", "before");
  fs::create_symlink("real/target.txt", dir / "link1");
  fs::create_symlink(dir / "link1", dir / "link2");
  ASSERT_TRUE(vyr::write_file_atomic(dir / "link2", "after"));
  EXPECT_TRUE(fs::is_symlink(dir / "link1"));
  EXPECT_TRUE(fs::is_symlink(dir / "link2"));
  EXPECT_EQ(read_file(target), "after");
}

TEST(AtomicWrite, FailuresAreReportedAndLeaveNothingBehind) {
  TempDir dir;
  auto missing_folder = vyr::write_file_atomic(dir / "no-such-folder" / "file.txt", "x");
  ASSERT_FALSE(missing_folder);
  EXPECT_EQ(missing_folder.error(), "No such file or directory");

  fs::create_directory(dir / "folder");
  auto onto_folder = vyr::write_file_atomic(dir / "folder", "x");
  ASSERT_FALSE(onto_folder);
  EXPECT_EQ(onto_folder.error(), "Is a directory");

  fs::create_symlink("loop", dir / "loop");
  EXPECT_FALSE(vyr::write_file_atomic(dir / "loop", "x"));
  EXPECT_EQ(entries_in(dir.path()), 2u);
}
