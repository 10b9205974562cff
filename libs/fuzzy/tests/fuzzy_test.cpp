#include "fuzzy/fuzzy.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace vyr::fuzzy {
namespace {

struct MatchCase {
  std::string query;
  std::string candidate;
  std::vector<std::uint64_t> positions;
  std::int64_t score;
};

TEST(FuzzyMatch, ScoresAndPositions) {
  const std::vector<MatchCase> cases = {
      {"ab", "ab", {0, 1}, 40},
      {"ab", "src/ab.rs", {4, 5}, 27},
      {"ab", "a/b", {0, 2}, 11},
      {"AB", "ab", {0, 1}, 40},
      {"ab", "AB", {0, 1}, 40},
      {"  ab\t", "ab", {0, 1}, 40},
      // Greedy: the earliest "a" wins even though a later one would score higher.
      {"ab", "xa/ab", {1, 4}, -2},
      // Char indexes, not bytes: "é" is two bytes.
      {"b", "éb", {1}, 20},
      {"É", "xé", {1}, 20},
      // "İ" lower-cases to "i" + U+0307: two query chars, one position.
      {"i\u0307x", "\u0130x", {0, 1}, 40},
      {"ix", "\u0130x", {0, 1}, 40},
      // Length penalty: one point per full 8 chars.
      {"a", "a234567", {0}, 32},
      {"a", "a2345678", {0}, 31},
      // ASCII candidates are scanned 16 bytes at a time: matches across and after those steps.
      {"z", "abcdefghijklmnopqrstuvwxyz", {25}, 17},
      {"pZ", "0123456789abcdeP/z", {15, 17}, -3},
      {"q", "0123456789abcdefQ", {16}, 18},
      {"fq", "0123456789abcdefq", {15, 16}, 26},
      {"rs", "src/widgets/very/deep/folder/name/render.rs", {1, 10}, -13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query + " / " + c.candidate);
    const auto m = fuzzy_match(c.query, c.candidate);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->positions, c.positions);
    EXPECT_EQ(m->score, c.score);
    // Scoring with the candidate's shape found beforehand gives the same.
    EXPECT_EQ(FuzzyQuery(c.query).score(c.candidate, candidate_shape(c.candidate)), c.score);
  }
}

TEST(FuzzyMatch, NoMatch) {
  const std::array<std::array<const char*, 2>, 4> cases = {{
      {"ba", "ab"},
      {"abc", "ab"},
      {"a b", "ab"},  // an inner space is a query char
      {"x", ""},
  }};
  for (const auto& [query, candidate] : cases) {
    EXPECT_FALSE(fuzzy_match(query, candidate).has_value()) << query << " / " << candidate;
    EXPECT_FALSE(FuzzyQuery(query).score(candidate, candidate_shape(candidate)).has_value()) << query;
  }
}

TEST(FuzzyMatch, BlankQueryMatchesEverythingWithScoreZero) {
  // U+3000 and U+00A0 are Unicode white space too.
  for (const char* query : {"", "   ", "\t\u3000\u00a0"}) {
    for (const char* candidate : {"", "src/main.rs", "a very long candidate path/name.txt"}) {
      const auto m = fuzzy_match(query, candidate);
      ASSERT_TRUE(m.has_value());
      EXPECT_TRUE(m->positions.empty());
      EXPECT_EQ(m->score, 0);
    }
  }
}

TEST(FuzzyMatch, ShorterCandidateRanksFirstAcrossLengthGroups) {
  struct Row {
    std::string text;
  };
  const std::vector<Row> rows = {{"src/lib/widget_long_name.rs"}, {"src/lib/widget.rs"}, {"nomatch"}};
  auto hits = fuzzy_hits("widget", std::span<const Row>(rows), [](const Row& r) -> std::string_view { return r.text; });
  ASSERT_EQ(hits.size(), 2u);
  rank_hits(hits);
  EXPECT_EQ(hits[0].index, 1u);
  EXPECT_EQ(hits[0].candidate, &rows[1]);
  EXPECT_EQ(hits[1].index, 0u);
  EXPECT_GT(hits[0].score, hits[1].score);
}

TEST(RankHits, ScoreDescendingThenIndexAscending) {
  std::vector<FuzzyHit<int>> hits;
  const std::vector<std::int64_t> scores = {5, 9, 5, -3, 9, 5};
  for (std::size_t i = 0; i < scores.size(); ++i) hits.push_back({nullptr, i, {}, scores[i]});
  // More than 20 hits takes the other sort path; the order must be the same rule.
  for (std::size_t i = scores.size(); i < 40; ++i) hits.push_back({nullptr, i, {}, static_cast<std::int64_t>(i % 3)});
  std::reverse(hits.begin(), hits.end());
  rank_hits(hits);
  for (std::size_t i = 1; i < hits.size(); ++i) {
    const auto& a = hits[i - 1];
    const auto& b = hits[i];
    EXPECT_TRUE(a.score > b.score || (a.score == b.score && a.index < b.index)) << i;
  }
  EXPECT_EQ(hits[0].index, 1u);
  EXPECT_EQ(hits[1].index, 4u);
}

}  // namespace
}  // namespace vyr::fuzzy
