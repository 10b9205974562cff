/*
 * Checks how a path and a base folder become an open request. The base comes from the working
 * directory or home, and a path is then resolved against it: an existing folder becomes the root,
 * and anything else becomes the file, with the base as root when it contains that file and the
 * file's parent otherwise. The requests are built on a temporary tree because that choice depends
 * on what is on disk.
 */
#include "main/open_request.hpp"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

TEST(BaseDirectory, IsTheWorkingDirectoryOrHomeWhenStartedAtTheRoot) {
  struct Case {
    std::optional<fs::path> cwd;
    std::optional<std::string> home;
    fs::path base;
  };
  const Case cases[] = {
      {"/proj", "/home/u", "/proj"},
      {"/", "/home/u", "/home/u"},
      {"//", "/home/u", "/home/u"},
      {"/", std::nullopt, "/"},
      {"/", "", "/"},
      {std::nullopt, "/home/u", "."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base_directory(c.cwd, c.home).native(), c.base.native())
        << c.cwd.value_or("<none>") << " " << c.home.value_or("<unset>");
  }
}

// A trailing slash does not count as a level: "/a/b/" gives "/a", where the standard parent_path()
// would give "/a/b". With no parent left, "/" and "b.txt" both give ".".
TEST(ParentOrDot, TakesTheParentFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/b.txt", "/a"}, {"/b.txt", "/"}, {"b.txt", "."},
      {"/", "."},         {"/a/b/", "/a"}, {"a/b", "a"},
  };
  for (const auto& [path, parent] : cases) EXPECT_EQ(parent_or_dot(path).native(), parent) << path;
}

class FirstRequest : public ::testing::Test {
 protected:
  // Only "docs" exists, so it is taken as a folder while the absent "src/main.rs" is taken as a
  // file.
  FirstRequest() { fs::create_directories(base_ / "docs"); }

  OpenRequest request_for(std::optional<fs::path> path, const fs::path& base) const {
    LaunchOptions options{.path = std::move(path), .line = 12, .diff = "main"};
    return first_open_request(options, base);
  }

  testing::TempDir temp_;
  // Built from temp_, so it must stay declared after it.
  fs::path base_ = temp_ / "proj";
};

TEST_F(FirstRequest, ChoosesRootAndFileByThePathRules) {
  struct Case {
    std::optional<fs::path> path;
    fs::path root;
    std::optional<fs::path> file;
  };
  const fs::path outside = temp_ / "other" / "x.txt";
  const Case cases[] = {
      {std::nullopt, base_, std::nullopt},
      {"src/main.rs", base_, base_ / "src/main.rs"},
      {"docs", base_ / "docs", std::nullopt},
      {outside, temp_ / "other", outside},
      // Inside by components: ".." is not resolved.
      {"../other/a.txt", base_, base_ / "../other/a.txt"},
      {base_ / "./a.txt", base_, base_ / "./a.txt"},
      // A folder root is lexically normal, links not followed.
      {".", base_, std::nullopt},
      {"docs/.", base_ / "docs", std::nullopt},
      {"docs//", base_ / "docs", std::nullopt},
      {"docs/..", base_, std::nullopt},
      {base_ / "docs/../docs/", base_ / "docs", std::nullopt},
      {temp_ / "other/./x.txt", temp_ / "other", temp_ / "other/./x.txt"},
  };
  for (const auto& c : cases) {
    auto request = request_for(c.path, base_);
    SCOPED_TRACE(c.path.value_or("<none>"));
    // Compared as text, because path equality ignores doubled separators.
    EXPECT_EQ(request.root.native(), c.root.native());
    EXPECT_EQ(request.file, c.file);
  }
}

TEST_F(FirstRequest, CarriesLineAndDiff) {
  auto request = request_for("a.txt", base_);
  EXPECT_EQ(request.line, 12u);
  EXPECT_EQ(request.diff, "main");
}

TEST_F(FirstRequest, TrailingSlashOnTheBaseStillContainsItsFiles) {
  // The slash gives the base an empty last component, which the file's path lacks, so a plain
  // component-by-component prefix test would put the file outside.
  auto request = request_for(base_ / "a.txt", base_.native() + "/");
  EXPECT_EQ(request.root.native(), base_.native() + "/");
  EXPECT_EQ(request.file, base_ / "a.txt");
}

TEST_F(FirstRequest, DesktopPathOpensItsFolderWithoutLineOrDiff) {
  auto folder = request_for_path(base_ / "docs");
  EXPECT_EQ(folder.root, base_ / "docs");
  EXPECT_FALSE(folder.file || folder.line || folder.diff);

  auto file = request_for_path(base_ / "docs/x.md");
  EXPECT_EQ(file.root, base_ / "docs");
  EXPECT_EQ(file.file, base_ / "docs/x.md");
}

}  // namespace
}  // namespace vyr
