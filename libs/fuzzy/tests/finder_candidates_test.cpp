/*
 * Tests the order of the finder's rows and the ranking of hits, mostly against a slower reference.
 * The first tests pin down row order, rank wrapping and the hot flag by hand.
 * expect_first_of_full_ranking then compares the shown rows with a full match and stable sort of
 * the whole list. The last test drives one FinderSearch through a series of edits and compares
 * each answer with a search that keeps nothing.
 */
#include "fuzzy/finder_candidates.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace vyr::fuzzy {
namespace {

// Copies the views into strings so that the order can be compared with a plain list of literals.
std::vector<std::string> paths_of(const std::vector<FinderCandidate>& candidates) {
  std::vector<std::string> out;
  for (const auto& c : candidates) out.emplace_back(c.path);
  return out;
}

TEST(FinderCandidates, RecentFirstNewestFirstThenByteOrder) {
  const std::vector<std::string> files = {"c.rs", "a.rs", "b.rs", "B.rs", "a.rs.bak", "a"};
  // "b.rs" appears twice and must keep position 0. "gone.rs" isn't among the files, so it gives no
  // row but still takes up position 2.
  const std::vector<std::string> recent = {"b.rs", "a.rs", "gone.rs", "b.rs"};
  const auto out = finder_candidates(files, recent, {});
  // Byte order puts "B.rs" before "a", and "a" before the longer "a.rs.bak".
  EXPECT_EQ(paths_of(out), (std::vector<std::string>{"b.rs", "a.rs", "B.rs", "a", "a.rs.bak", "c.rs"}));
  EXPECT_TRUE(out[0].recent);
  EXPECT_EQ(out[0].rank, 0);
  EXPECT_TRUE(out[1].recent);
  EXPECT_EQ(out[1].rank, 1);
  EXPECT_FALSE(out[2].recent);
}

TEST(FinderCandidates, PositionsFrom256OnAreNotRecentAndPosition255SortsWithTheRest) {
  std::vector<std::string> recent;
  // Each name carries its own position in the recent list, so "f255" is at 255.
  for (int i = 0; i < 300; ++i) recent.push_back("f" + std::to_string(i));
  const std::vector<std::string> files = {"f299", "f255", "f0", "a"};
  const auto out = finder_candidates(files, recent, {});
  // Only "f0" leads. "f255" is recent, but its rank equals the key of files that aren't, so "a"
  // comes before it.
  EXPECT_EQ(paths_of(out), (std::vector<std::string>{"f0", "a", "f255", "f299"}));
  EXPECT_TRUE(out[2].recent);
  EXPECT_EQ(out[2].rank, 255);
  EXPECT_FALSE(out[3].recent);
  // The rank is filled in even for a row that isn't recent: 299 % 256 = 43.
  EXPECT_EQ(out[3].rank, 299 % 256);
}

TEST(FinderCandidates, HotWhetherOrNotRecent) {
  // std::less<> lets the set be searched with a string_view, without building a string for each
  // path.
  const std::set<std::string, std::less<>> status = {"a.rs", "c.rs"};
  const std::vector<std::string> files = {"a.rs", "b.rs", "c.rs"};
  // The recent list can be a temporary because it is read only during the call. `files` can't,
  // since the rows point into it.
  const auto out = finder_candidates(files, std::vector<std::string>{"a.rs"},
                                     [&](std::string_view p) { return status.contains(p); });
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(out[0].hot && out[0].recent);
  EXPECT_FALSE(out[1].hot);
  EXPECT_TRUE(out[2].hot && !out[2].recent);
}

TEST(FileFinderResults, RanksCutsAndKeepsCandidateOrderForBlankQuery) {
  std::vector<std::string> files;
  for (int i = 0; i < 300; ++i) files.push_back("dir/file" + std::to_string(1000 + i) + ".txt");
  files.push_back("main.rs");
  const auto candidates = finder_candidates(files, std::vector<std::string>{"dir/file1299.txt"}, {});

  // The spaces are trimmed away and an empty query gives each row score 0, so the first 200 of 301
  // rows come back in candidate order.
  const auto blank = file_finder_results("  ", candidates, 200);
  ASSERT_EQ(blank.size(), 200u);
  for (std::size_t i = 0; i < blank.size(); ++i) EXPECT_EQ(blank[i].index, i);
  EXPECT_EQ(blank[0].candidate->path, "dir/file1299.txt");

  const auto ranked = file_finder_results("main", candidates, 200);
  ASSERT_EQ(ranked.size(), 1u);
  EXPECT_EQ(ranked[0].candidate->path, "main.rs");

  // "f1" hits every file; equal scores keep the candidate order, so the recent one leads.
  const auto ties = file_finder_results("file1", candidates, 3);
  // "file1" sits at chars 4 to 8 of each 16-char path: 20 for starting in the name, 8 * 4 for
  // adjacent pairs, less 16 / 8 for length, so all 300 score 50.
  ASSERT_EQ(ties.size(), 3u);
  EXPECT_EQ(ties[0].candidate->path, "dir/file1299.txt");
  EXPECT_EQ(ties[1].candidate->path, "dir/file1000.txt");
}

// The shown rows are ranked on scores alone and get their positions afterwards; they must be
// exactly the first rows of the full ranking of every hit, with the same positions and scores.
void expect_first_of_full_ranking(std::string_view query, std::span<const FinderCandidate> candidates,
                                  std::size_t limit) {
  // Names the query and limit in a failure, which would otherwise point only at this helper,
  // shared by several loops.
  SCOPED_TRACE(std::string(query) + " limit " + std::to_string(limit));
  auto all = next_file_hit(query, candidates);
  rank_hits(all);
  const auto shown = file_finder_results(query, candidates, limit);
  // Must stop here on a mismatch, since the loop indexes both lists by the same row.
  ASSERT_EQ(shown.size(), std::min(limit, all.size()));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].index, all[i].index) << i;
    EXPECT_EQ(shown[i].candidate, all[i].candidate) << i;
    EXPECT_EQ(shown[i].positions, all[i].positions) << i;
    EXPECT_EQ(shown[i].score, all[i].score) << i;
  }
}

TEST(FileFinderResults, SameAsRankingEveryHit) {
  // Mixes ASCII paths with ones that take the Unicode walk. U+212A lower-cases to "k", so "kelvin"
  // finds it, and U+0130 lower-cases to two chars that share one position. The literal with \xff
  // is split because the "e" after it would be read as another hex digit.
  const std::vector<std::string> files = {
      "src/Render/view.rs", "src/render.rs",      "SRC/RENDER.RS",     "docs/r\u00e9sum\u00e9/render.md",
      "\u0130render.txt",   "a/b/c/r/e/n/d/e/r",   "render",            "\u212Aelvin/render.cpp",
      "long/path/that/has/render/far/away/from/the/start/of/it.rs",  "src/rend\xff" "er.rs",
      "x/\u00dfrender.hpp", "tests/render_test.cpp"};
  const auto candidates = finder_candidates(files, std::vector<std::string>{"render"}, {});
  for (const char* query : {"render", "REN", "r/r", "kelvin", "i\u0307r", "\u00e9", "ssr", "zz", " "}) {
    // With 12 files, 3 can cut the ranking short while 200 never does.
    for (const std::size_t limit : {std::size_t{3}, std::size_t{200}}) {
      expect_first_of_full_ranking(query, candidates, limit);
    }
  }
}

// A long list with many equal scores, where the cut at 200 falls inside a run of ties.
TEST(FileFinderResults, LongListRanksAsOneList) {
  std::vector<std::string> files;
  for (int i = 0; i < 40'000; ++i) {
    files.push_back("src/" + std::to_string(i % 97) + "/mod" + std::to_string(i) + ".rs");
  }
  // The folder number cycles through 97 values, so the paths are generated out of byte order.
  std::ranges::sort(files);
  const auto candidates = finder_candidates(files, {}, {});
  // The empty query ties all 40,000 rows at 0, and "zz" matches none, so both sides must be empty.
  for (const char* query : {"s9", "mod1", "", "zz"}) expect_first_of_full_ranking(query, candidates, 200);
}

// Typing, erasing back to a query answered before, editing inside the query, replacing it, and a
// rebuilt list under the same query: the kept search answers as a fresh ranking of the whole list
// would.
TEST(FinderSearch, AnswersEveryQueryAsAFullRankingWould) {
  std::vector<std::string> files;
  for (int i = 0; i < 3'000; ++i) {
    files.push_back("src/" + std::to_string(i % 37) + "/Mod" + std::to_string(i) + (i % 3 ? ".rs" : ".cpp"));
  }
  // These are copies, so the second list's rows point at other strings than the first's.
  const std::vector<std::string> fewer(files.begin(), files.begin() + 1'000);
  const auto first_list = finder_candidates(files, {}, {});
  const auto second_list = finder_candidates(fewer, {}, {});
  struct Step {
    const char* query;
    const std::vector<FinderCandidate>* list;
    std::uint64_t version;
  };
  // "mod1 " trims to the same chars as "mod1" but is kept as a result of its own. "mod1 c" matches
  // nothing, as no path has a space. "MOD12" can't reuse "mod12", because prefixes are compared
  // with case, yet it must give the same hits. "zzz" narrows a result that is already empty.
  const Step steps[] = {{"", &first_list, 1},       {"m", &first_list, 1},     {"mo", &first_list, 1},
                        {"mod1", &first_list, 1},   {"mod1 ", &first_list, 1}, {"mod1 c", &first_list, 1},
                        {"mod1", &first_list, 1},   {"mod12", &first_list, 1}, {"mod1", &first_list, 1},
                        {"mo", &first_list, 1},     {"md", &first_list, 1},    {"mod", &first_list, 1},
                        {"", &first_list, 1},       {"mod12", &first_list, 1}, {"MOD12", &first_list, 1},
                        {"mod12", &second_list, 2}, {"mod", &second_list, 2},  {"mod9", &second_list, 2},
                        {"zz", &second_list, 2},    {"zzz", &second_list, 2},  {"s", &second_list, 2}};
  // One search serves all the steps; a new one for each would never reuse a kept result.
  FinderSearch search;
  for (const Step& step : steps) {
    search.update(step.query, *step.list, step.version, 50);
    const auto expected = file_finder_results(step.query, *step.list, 50);
    ASSERT_EQ(search.hits().size(), expected.size()) << step.query;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // Compares addresses, which works because both searches are given the same list.
      EXPECT_EQ(search.hits()[i].candidate, expected[i].candidate) << step.query << " row " << i;
      EXPECT_EQ(search.hits()[i].positions, expected[i].positions) << step.query << " row " << i;
    }
    // Counts the matches past the limit of 50 too, so it is checked against the uncut hits.
    EXPECT_EQ(search.matched(), next_file_hit(step.query, *step.list).size()) << step.query;
  }
}

}  // namespace
}  // namespace vyr::fuzzy
