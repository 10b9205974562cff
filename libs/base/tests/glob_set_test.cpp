/*
 * Pins down which patterns the glob parser takes, what they match, and how a set of them reports
 * its hits. Glob::parse gives either a matcher or an error text, so one table runs accepted
 * patterns against paths and the other searches the message of rejected ones. GlobSet::build does
 * the same for a list, and its result answers with indices or a plain yes or no.
 */
#include "base/glob_set.hpp"

#include <gtest/gtest.h>

namespace {

using vyr::Glob;
using vyr::GlobSet;

TEST(Glob, MatchesPathsWithStarCrossingSlashes) {
  struct Case {
    std::string_view glob;
    std::string_view path;
    bool expected;
  };
  const Case cases[] = {
      {"*.rs", "main.rs", true},
      {"*.rs", "src/deep/main.rs", true},  // "*" also matches "/"
      {"*.rs", "main.rsx", false},
      {"src/*", "src/a/b", true},
      {"?", "/", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"?", "é", true},  // one character, not one byte
      {"??", "é", false},
      {"**", "a/b/c", true},
      {"**/x", "x", true},
      {"**/x", "a/b/x", true},
      {"**/x", "ax", false},
      {"target/**", "target/debug/app", true},
      {"target/**", "target", false},
      {"target/**", "targetx/a", false},
      {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/y/b", true},
      {"a/**/b", "a/xb", false},
      {"a**", "a/b", true},
      {"{a,b}.txt", "b.txt", true},
      {"{a,b}.txt", "c.txt", false},
      {"{a,}x", "x", true},
      {"{*.c,{x,y}/**}", "y/z", true},  // nested alternatives
      {"{*.c,{x,y}/**}", "z/z", false},
      {"src/{**/,}main.c", "src/a/main.c", true},
      {"[a-c]x", "bx", true},
      {"[!a-c]x", "dx", true},
      {"[^a-c]x", "ax", false},
      {"[]]", "]", true},
      {"[-a]", "-", true},
      {"[a-]", "-", true},
      {"[é-ë]", "ê", true},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"\\{a,b\\}", "{a,b}", true},
      {"[*]x", "*x", true},
      {"a,b", "a,b", true},  // a comma outside braces is literal
      {"*.RS", "main.rs", false},  // case-sensitive
      {"src/main[1].c", "src/main1.c", true},
      {"", "", true},
      {"", "a", false},
  };
  for (const auto& c : cases) {
    auto glob = Glob::parse(c.glob);
    // Stops at a pattern that does not parse, because the next line dereferences the result.
    ASSERT_TRUE(glob) << c.glob << ": " << glob.error();
    EXPECT_EQ(glob->matches(c.path), c.expected) << "glob " << c.glob << " path " << c.path;
  }
}

TEST(Glob, RejectsInvalidGlobsWithReadableErrors) {
  struct Case {
    std::string_view glob;
    std::string_view reason;
  };
  // "[]" counts as unclosed because a "]" right after the opening is a member of the class, the
  // rule that lets "[]]" match "]". In "a{b,{c}" the single "}" closes the inner group and leaves
  // the outer one open.
  const Case cases[] = {
      {"a[bc", "unclosed character class"},
      {"[]", "unclosed character class"},
      {"{a,b", "unclosed alternate group"},
      {"a{b,{c}", "unclosed alternate group"},
      {"a}b", "unopened alternate group"},
      {"abc\\", "dangling '\\'"},
      {"[z-a]", "invalid range; 'z' > 'a'"},
  };
  for (const auto& c : cases) {
    auto glob = Glob::parse(c.glob);
    ASSERT_FALSE(glob) << c.glob;
    EXPECT_NE(glob.error().find(c.reason), std::string::npos) << glob.error();
    EXPECT_NE(glob.error().find(c.glob), std::string::npos) << glob.error();
  }
}

TEST(GlobSet, TellsWhichGlobsMatchAndFailsOnTheFirstInvalidOne) {
  const std::vector<std::string> globs = {"*.c", "src/**", "*.h", "src/{a,b}.c"};
  auto set = GlobSet::build(globs);
  ASSERT_TRUE(set);
  // The numbers are positions in the list given to build, in ascending order.
  EXPECT_EQ(set->matches("src/a.c"), (std::vector<std::size_t>{0, 1, 3}));
  EXPECT_EQ(set->matches("lib/x.h"), (std::vector<std::size_t>{2}));
  EXPECT_TRUE(set->matches("README").empty());
  EXPECT_TRUE(set->is_match("x.c"));
  EXPECT_FALSE(set->is_match("x.cpp"));
  // A default-constructed set holds no globs and so matches nothing.
  EXPECT_FALSE(GlobSet().is_match("anything"));

  // Two entries are invalid; the error has to name the earlier one.
  const std::vector<std::string> bad = {"ok", "bad[", "worse{"};
  auto failed = GlobSet::build(bad);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("bad["), std::string::npos);
}

}  // namespace
