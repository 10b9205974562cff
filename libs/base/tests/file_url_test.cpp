/*
 * Tests the conversions between paths and file URLs: a list of URIs to paths, and a single path to
 * its URI and back.
 */
#include "base/file_url.hpp"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

TEST(PathsFromUriList, KeepsLocalFilesInOrderAndSkipsCommentsAndOtherUris) {
  struct Case {
    const char* name;
    std::string list;
    std::vector<fs::path> paths;
  };
  // An entry with an escaped NUL is dropped whole, not cut at the NUL: "/w/a" must not appear,
  // while "/w/c" from the next line does.
  const Case cases[] = {
      {"CRLF lines as the format has them",
       "file:///w/a.txt\r\nfile:///w/My%20Dir/b.rs\r\n",
       {"/w/a.txt", "/w/My Dir/b.rs"}},
      {"LF lines and no final line break", "file:///w/a.txt\nfile://localhost/w/b", {"/w/a.txt", "/w/b"}},
      {"comments and blank lines", "# copied\r\n\r\nfile:///w/a.txt\r\n", {"/w/a.txt"}},
      {"other schemes and hosts", "https://example.com/x\nfile://host/w/x\nfile:///w/kept\nsmb://s/x\n", {"/w/kept"}},
      {"a NUL hidden in an escape", "file:///w/a%00b\nfile:///w/c\n", {"/w/c"}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(paths_from_uri_list(c.list), c.paths) << c.name;
}

TEST(PathToUri, EncodesEveryReservedByteAndDecodesBack) {
  struct Case {
    const char* path;
    const char* uri;
  };
  // Escapes work on UTF-8 bytes, so "é" becomes the two escapes %C3%A9. Slashes and "-", "_", ".",
  // "~" stay as they are.
  const Case cases[] = {
      {"/home/a/src/main.py", "file:///home/a/src/main.py"},
      {"/tmp/dir é/h#x/a b?.py", "file:///tmp/dir%20%C3%A9/h%23x/a%20b%3F.py"},
      {"/tmp/100%/x+y;z", "file:///tmp/100%25/x%2By%3Bz"},
      {"/tmp/a-b_c.d~e", "file:///tmp/a-b_c.d~e"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_to_uri(c.path), c.uri);
    EXPECT_EQ(path_from_file_url(c.uri), std::filesystem::path(c.path));
  }
  EXPECT_FALSE(path_from_file_url("untitled:1"));
  EXPECT_FALSE(path_from_file_url("file://server/share/x"));
  // Lower-case hex digits decode too, although path_to_uri writes upper-case ones.
  EXPECT_EQ(path_from_file_url("file:///a/%c3%a9"), std::filesystem::path("/a/é"));
}

TEST(PathToUri, ExistingPathsAreCanonical) {
  testing::TempDir dir;
  auto file = dir.write("sub/a.py", "");
  auto uri = path_to_uri(dir / "sub/../sub/./a.py");
  // The temp folder may itself lie behind a link, so the expected path is made canonical as well.
  EXPECT_EQ(uri, path_to_uri(std::filesystem::canonical(file)));
  EXPECT_EQ(path_from_file_url(uri), std::filesystem::canonical(file));
}

}  // namespace
}  // namespace vyr
