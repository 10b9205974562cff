/*
 * Checks the lookup from language to server: TypeScript and JavaScript share one server name but
 * keep their own language ids, and Toml, Markdown and Plain have none.
 */
#include "lsp/server_table.hpp"

#include <gtest/gtest.h>

namespace vyr {
namespace {

TEST(ServerTable, TypeScriptAndJavaScriptShareOneServer) {
  auto ts = server_for_language(Language::TypeScript);
  auto js = server_for_language(Language::JavaScript);
  // Both are dereferenced below, so an empty one must end the test here.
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
