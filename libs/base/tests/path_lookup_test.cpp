/*
 * Checks how a program name is turned into a path by walking a colon-separated search path. The
 * first test builds two folders whose entries share names but differ in mode or kind, so the
 * result shows which candidate was skipped. The second changes the process's current folder to see
 * what empty entries yield.
 */
#include "base/path_lookup.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/testing/temp_dir.hpp"

namespace fs = std::filesystem;
using vyr::testing::TempDir;

namespace {

// Sets the mode with chmod because, unlike a mode given at creation, it is not cut down by the
// umask.
void make_file(const TempDir& dir, const char* name, mode_t mode) {
  auto path = dir.write(name, "#!/bin/sh\n");
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

}  // namespace

TEST(FindExecutable, SearchesPathEntriesInOrderForRunnableRegularFiles) {
  TempDir dir;
  make_file(dir, "first/tool", 0755);
  make_file(dir, "second/tool", 0755);
  make_file(dir, "first/plain", 0644);
  make_file(dir, "second/plain", 0700);
  fs::create_directories(dir / "first/folder");
  make_file(dir, "second/folder", 0755);
  // The link's own path is expected back, not that of its target in the second folder.
  fs::create_symlink(dir / "second/tool", dir / "first/linked");
  std::string first = (dir / "first").string();
  std::string second = (dir / "second").string();
  std::string both = first + ":" + second;

  struct Case {
    const char* name;
    std::string search_path;
    std::optional<fs::path> expected;
  };
  // A name containing a slash comes back as given, without a look at the disk or the search path.
  const Case cases[] = {
      {"tool", both, dir / "first/tool"},
      {"tool", second + ":" + first, dir / "second/tool"},
      {"plain", both, dir / "second/plain"},    // not executable in the first entry
      {"folder", both, dir / "second/folder"},  // a folder is never a program
      {"linked", both, dir / "first/linked"},   // links to programs count
      {"missing", both, std::nullopt},
      {"", both, std::nullopt},
      {"./not/checked", both, fs::path("./not/checked")},
      {"/abs/not/checked", "", fs::path("/abs/not/checked")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vyr::find_executable(c.name, c.search_path), c.expected) << c.name << " in " << c.search_path;
  }
}

TEST(FindExecutable, EmptyPathEntryMeansTheCurrentFolder) {
  TempDir dir;
  make_file(dir, "here/tool", 0755);
  auto previous = fs::current_path();
  fs::current_path(dir / "here");
  auto leading = vyr::find_executable("tool", ":/nonexistent");
  auto middle = vyr::find_executable("tool", "/nonexistent::/also-not");
  auto trailing = vyr::find_executable("tool", "/nonexistent:");
  // Restored before the checks, as the current folder is shared by the whole process.
  fs::current_path(previous);
  EXPECT_EQ(leading, fs::path("./tool"));
  EXPECT_EQ(middle, fs::path("./tool"));
  EXPECT_EQ(trailing, fs::path("./tool"));
}
