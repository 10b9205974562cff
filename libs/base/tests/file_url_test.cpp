#include "base/file_url.hpp"

#include <gtest/gtest.h>

namespace vyr {
namespace {

namespace fs = std::filesystem;

TEST(PathsFromUriList, KeepsLocalFilesInOrderAndSkipsCommentsAndOtherUris) {
  struct Case {
    const char* name;
    std::string list;
    std::vector<fs::path> paths;
  };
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

}  // namespace
}  // namespace vyr
