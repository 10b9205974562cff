/*
 * Checks that paths become file URIs and come back unchanged, that URIs which name no local path
 * are refused, and that existing paths are made canonical first. It also checks the language
 * server lookup.
 */
#include "lsp/uri.hpp"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.hpp"
#include "lsp/server_table.hpp"

namespace vyr {
namespace {

TEST(Uri, EncodesEveryReservedByteAndDecodesBack) {
  struct Case {
    const char* path;
    const char* uri;
  };
  // Escaping works on UTF-8 bytes, so "é" becomes the two escapes %C3%A9; letters, digits, "/",
  // "-", "_", "." and "~" stay as they are.
  const Case cases[] = {
      {"/home/a/src/main.py", "file:///home/a/src/main.py"},
      {"/tmp/dir é/h#x/a b?.py", "file:///tmp/dir%20%C3%A9/h%23x/a%20b%3F.py"},
      {"/tmp/100%/x+y;z", "file:///tmp/100%25/x%2By%3Bz"},
      {"/tmp/a-b_c.d~e", "file:///tmp/a-b_c.d~e"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_to_uri(c.path), c.uri);
    EXPECT_EQ(uri_to_path(c.uri), std::filesystem::path(c.path));
  }
  EXPECT_FALSE(uri_to_path("untitled:1"));
  // The part after the two slashes is a host here, not a folder.
  EXPECT_FALSE(uri_to_path("file://server/share/x"));
  // Hex digits are accepted in lower case too, though path_to_uri writes upper case.
  EXPECT_EQ(uri_to_path("file:///a/%c3%a9"), std::filesystem::path("/a/é"));
}

TEST(Uri, ExistingPathsAreCanonical) {
  testing::TempDir dir;
  auto file = dir.write("sub/a.py", "");
  auto uri = path_to_uri(dir / "sub/../sub/./a.py");
  EXPECT_EQ(uri, path_to_uri(std::filesystem::canonical(file)));
  EXPECT_EQ(uri_to_path(uri), std::filesystem::canonical(file));
}

TEST(ServerTable, TypeScriptAndJavaScriptShareOneServer) {
  auto ts = server_for_language(Language::TypeScript);
  auto js = server_for_language(Language::JavaScript);
  ASSERT_TRUE(ts && js);
  EXPECT_EQ(ts->name, js->name);
  EXPECT_EQ(ts->language_id, "typescript");
  EXPECT_EQ(js->language_id, "javascript");
  EXPECT_EQ(server_for_language(Language::Bash)->args, std::vector<std::string>{"start"});
  EXPECT_EQ(server_for_language(Language::Python)->command, "pyright-langserver");
  for (Language none : {Language::Toml, Language::Markdown, Language::Plain}) EXPECT_FALSE(server_for_language(none));
}

}  // namespace
}  // namespace vyr
