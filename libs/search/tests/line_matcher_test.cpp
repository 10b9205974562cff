/*
 * Checks which byte ranges LineMatcher finds in one line for literal, case-blind, whole-word and
 * regex queries, and that its candidate search over a larger text does not jump past a match. Each
 * test builds a matcher, which can fail, then asks find_all for ranges or next_candidate for a
 * position. Ranges are half-open, and a two-byte letter such as é counts as two.
 */
#include "search/line_matcher.hpp"

#include <gtest/gtest.h>

namespace vyr::search {
namespace {

struct Case {
  std::string query;
  SearchOptions options;
  std::string line;
  std::vector<ByteRange> ranges;
};

constexpr SearchOptions kLiteral{};
constexpr SearchOptions kRegex{.regex = true};
constexpr SearchOptions kNoCase{.match_case = false};
constexpr SearchOptions kWord{.whole_word = true};
constexpr SearchOptions kWordNoCase{.match_case = false, .whole_word = true};

TEST(LineMatcher, FindsEveryMatchInALine) {
  // No empty match is expected right behind another match: "a*" in "aab" gives 0 to 2 and the
  // empty 3 to 3, but none at 2. "x*" steps over é whole, from 0 to 2, never to its second byte.
  const std::vector<Case> cases = {
      {"a.b", kLiteral, "axb a.b", {{4, 7}}},
      {"a.b", kRegex, "axb a.b", {{0, 3}, {4, 7}}},
      {"(x)", kLiteral, "f(x) (x)", {{1, 4}, {5, 8}}},
      {"Foo", kLiteral, "foo Foo", {{4, 7}}},
      {"Foo", kNoCase, "foo FOO", {{0, 3}, {4, 7}}},
      {"ÉTÉ", kNoCase, "un été", {{3, 8}}},
      {"-bar", kWord, "foo -bar", {{4, 8}}},
      {"-bar", kWord, "foo-bar", {}},
      {"foo", kWord, "foobar foo_x foo", {{13, 16}}},
      {"foo", kWordNoCase, "FOO éfoo", {{0, 3}}},
      {"é", kWord, "café é", {{6, 8}}},
      {"\\d+", kRegex, "a1 22", {{1, 2}, {3, 5}}},
      {"a*", kRegex, "aab", {{0, 2}, {3, 3}}},
      {"x*", kRegex, "é", {{0, 0}, {2, 2}}},
      {"^b", kRegex, "ab", {}},
      // Ranges are raw byte offsets, also around invalid UTF-8.
      {"b", kLiteral, "\xff" "b", {{1, 2}}},
      {"b", kNoCase, "\xff" "B", {{1, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query + " in " + c.line);
    auto matcher = LineMatcher::build(c.query, c.options);
    ASSERT_TRUE(matcher.has_value()) << matcher.error();
    auto ranges = matcher->find_all(c.line);
    ASSERT_TRUE(ranges.has_value()) << ranges.error();
    EXPECT_EQ(*ranges, c.ranges);
  }
}

// Literals are found sixteen start positions at a time: every place in and after those steps,
// with decoys that share the needle's first and last bytes.
TEST(LineMatcher, LiteralFoundAtEveryOffset) {
  for (const std::string needle : {"q", "qz", "q-z", "quartz", "q0123456789abcdefz"}) {
    for (std::size_t at = 0; at < 40; ++at) {
      std::string line(at, '.');
      // Decoys end at least one dot before the needle: for `at` 12 they stand at 0 and 5, since 10
      // + 2 is not below 12.
      for (std::size_t i = 0; i + 2 < at; i += 5) line.replace(i, 2, "qz");
      // The gap runs from 0 to 18 dots; at 0, 19 and 38 the two needles touch.
      line += needle + std::string(at % 19, '.') + needle;
      SCOPED_TRACE(needle + " in " + line);
      auto matcher = LineMatcher::build(needle, kLiteral);
      ASSERT_TRUE(matcher.has_value());
      std::vector<ByteRange> expected;
      // Goes on behind each match, so matches never overlap. For "q" and "qz" the decoys are
      // matches too.
      for (auto p = line.find(needle); p != std::string::npos; p = line.find(needle, p + needle.size())) {
        expected.emplace_back(p, p + needle.size());
      }
      EXPECT_EQ(matcher->find_all(line).value(), expected);
      EXPECT_EQ(matcher->next_candidate(line, 0).value(), expected.front().first);
    }
  }
}

TEST(LineMatcher, InvalidRegexGivesTheEngineMessage) {
  auto matcher = LineMatcher::build("(ab", kRegex);
  ASSERT_FALSE(matcher.has_value());
  EXPECT_NE(matcher.error().find("missing closing parenthesis"), std::string::npos) << matcher.error();
  // The same text taken literally is fine.
  EXPECT_TRUE(LineMatcher::build("(ab", kLiteral).has_value());
}

TEST(LineMatcher, CandidatesNeverSkipAMatchingLine) {
  const std::string block = "Foo before\nnothing\nsome Foo here\nfoo\n";
  const size_t from = block.find("nothing");
  for (const auto& options : {kLiteral, kNoCase, kWord, kRegex}) {
    auto matcher = LineMatcher::build("Foo", options);
    ASSERT_TRUE(matcher.has_value());
    auto first = matcher->next_candidate(block, from);
    ASSERT_TRUE(first.has_value());
    // A candidate may come before the match but not after it: `from` is 11 and the match starts at
    // 24.
    EXPECT_LE(*first, block.find("Foo", from));
    EXPECT_GE(*first, from) << "a candidate before the starting line";
  }
  auto literal = LineMatcher::build("absent", kLiteral);
  // Finding nothing is reported as the end of the text, not as an error.
  EXPECT_EQ(literal->next_candidate(block, 0).value(), block.size());
}

}  // namespace
}  // namespace vyr::search
