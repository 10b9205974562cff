#include "search/search.hpp"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "base/testing/temp_dir.hpp"
#include "search/search_state.hpp"

namespace vyr::search {
namespace {

namespace fs = std::filesystem;

// Stand-ins for the workspace walker and glob sets: a sorted walk without ignore rules, and
// fnmatch without FNM_PATHNAME, whose "*" also matches "/".
void sorted_walk(const fs::path& folder, const WalkVisitor& visit, bool& quit) {
  std::vector<fs::path> children;
  for (const auto& entry : fs::directory_iterator(folder)) children.push_back(entry.path());
  std::ranges::sort(children);
  for (const auto& child : children) {
    if (quit) return;
    const auto status = fs::symlink_status(child);
    const auto kind = fs::is_directory(status)      ? WalkKind::Folder
                      : fs::is_regular_file(status) ? WalkKind::RegularFile
                                                    : WalkKind::Other;
    const auto step = visit(WalkEntry{child, kind});
    if (step == WalkStep::Quit) quit = true;
    if (step == WalkStep::Continue && kind == WalkKind::Folder) sorted_walk(child, visit, quit);
  }
}

SearchSources test_sources() {
  return {
      [](const fs::path& root, const WalkVisitor& visit) {
        bool quit = false;
        sorted_walk(root, visit, quit);
      },
      [](std::span<const std::string> globs) -> std::expected<PathMatcher, std::string> {
        std::vector<std::string> copy(globs.begin(), globs.end());
        return [copy](std::string_view path) {
          const std::string p(path);
          return std::ranges::any_of(copy, [&](const std::string& g) { return ::fnmatch(g.c_str(), p.c_str(), 0) == 0; });
        };
      },
  };
}

SearchRequest request(const fs::path& root, std::string query, SearchOptions options = {}) {
  return SearchRequest{kSearchHitLimit, root, std::move(query), {}, {}, options};
}

std::vector<std::string> hit_paths(const SearchOutcome& outcome) {
  std::vector<std::string> out;
  for (const auto& hit : outcome.hits) out.push_back(hit.path + ":" + std::to_string(hit.line_number));
  return out;
}

TEST(ProjectSearch, HitsCarryPathLineTextAndRanges) {
  vyr::testing::TempDir dir;
  dir.write("src/a.rs", "let foo = 1;\r\nfoo(foo)\n");
  dir.write("b.txt", "no\n\xFF" "foo\n");
  dir.write(".git/config", "foo\n");
  dir.write("deep/.git/HEAD", "foo\n");
  const auto outcome = spawn_search(request(dir.path(), "foo"), test_sources());
  EXPECT_FALSE(outcome.last_error.has_value());
  EXPECT_EQ(hit_paths(outcome), (std::vector<std::string>{"b.txt:2", "src/a.rs:1", "src/a.rs:2"}));
  EXPECT_EQ(outcome.files_searched, 2u);
  EXPECT_EQ(outcome.matching_lines, 3u);
  EXPECT_EQ(outcome.hits[0].text, "\uFFFD" "foo");
  EXPECT_EQ(outcome.hits[0].ranges, (std::vector<ByteRange>{{1, 4}}));
  EXPECT_EQ(outcome.hits[1].text, "let foo = 1;");
  EXPECT_EQ(outcome.hits[2].ranges, (std::vector<ByteRange>{{0, 3}, {4, 7}}));
}

TEST(ProjectSearch, StopsAtTheHitLimit) {
  vyr::testing::TempDir dir;
  std::string many;
  for (int i = 0; i < 200; ++i) many += "match\n";
  dir.write("a.txt", many);
  dir.write("b.txt", "match\n");
  const auto outcome = spawn_search(request(dir.path(), "match"), test_sources());
  EXPECT_EQ(outcome.hits.size(), 120u);
  EXPECT_EQ(outcome.matching_lines, 120u);
  EXPECT_EQ(outcome.files_searched, 1u);
  EXPECT_EQ(outcome.hits.back().line_number, 120u);
}

TEST(ProjectSearch, ScopeIsALiteralPathAndExcludeIsOneGlob) {
  vyr::testing::TempDir dir;
  for (const char* name : {"pages/[id].tsx", "pages/i.tsx", "target/out.txt", "src/x.log", "src/x.txt"}) {
    dir.write(name, "text\n");
  }
  auto scoped = request(dir.path(), "text");
  scoped.include = {"pages/[id].tsx"};
  EXPECT_EQ(hit_paths(spawn_search(scoped, test_sources())), (std::vector<std::string>{"pages/[id].tsx:1"}));

  auto excluded = request(dir.path(), "text");
  excluded.exclude = {"target/**"};
  auto outcome = spawn_search(excluded, test_sources());
  EXPECT_EQ(outcome.files_searched, 4u);
  excluded.exclude = {"*.log"};
  EXPECT_EQ(spawn_search(excluded, test_sources()).files_searched, 4u);
  // A comma and blank make one pattern, which matches nothing here.
  excluded.exclude = {"*.log, target/**"};
  EXPECT_EQ(spawn_search(excluded, test_sources()).files_searched, 5u);
}

TEST(ProjectSearch, SetupErrorsFailWithCountsZero) {
  vyr::testing::TempDir dir;
  dir.write("a.txt", "(\n");
  const auto bad_regex = spawn_search(request(dir.path(), "(", {.regex = true}), test_sources());
  ASSERT_TRUE(bad_regex.last_error.has_value());
  EXPECT_NE(bad_regex.last_error->find("missing closing parenthesis"), std::string::npos);
  EXPECT_TRUE(bad_regex.hits.empty());
  EXPECT_EQ(bad_regex.files_searched, 0u);

  const auto no_root = spawn_search(request(dir / "missing", "x"), test_sources());
  EXPECT_EQ(no_root.last_error, "No such file or directory");

  auto sources = test_sources();
  sources.build_glob_set = [](std::span<const std::string>) -> std::expected<PathMatcher, std::string> {
    return std::unexpected("bad glob");
  };
  EXPECT_EQ(spawn_search(request(dir.path(), "x"), sources).last_error, "bad glob");
}

TEST(ProjectSearch, AFileErrorFailsTheRunButTheWalkGoesOn) {
  vyr::testing::TempDir dir;
  dir.write("a.txt", "hit\n");
  auto sources = test_sources();
  // A file that vanishes between the walk and the read, and a walker error.
  sources.walk = [](const fs::path& root, const WalkVisitor& visit) {
    visit(WalkEntry{root / "a.txt", WalkKind::RegularFile});
    visit(std::unexpected(std::string("broken .ignore")));
    visit(WalkEntry{root / "gone.txt", WalkKind::RegularFile});
  };
  SearchState state;
  SearchResults results;
  const auto run = begin_search_run(state, results, {dir.path(), "hit", "", "", {}});
  ASSERT_TRUE(run.has_value());
  auto outcome = spawn_search(*run, sources);
  EXPECT_EQ(outcome.hits.size(), 1u);
  EXPECT_EQ(outcome.files_searched, 2u);
  ASSERT_TRUE(apply_search_outcome(state, results, state.generation, std::move(outcome)));
  EXPECT_EQ(state.status, SearchStatus::Failed);
  EXPECT_EQ(state.failure, "No such file or directory");
  EXPECT_TRUE(results.hits.empty());
  EXPECT_EQ(results.file_count, 2u);
  EXPECT_EQ(results.line_count, 1u);
}

TEST(SearchRun, BlankQueryIsIdleAndStartsNothing) {
  SearchState state;
  SearchResults results{{SearchHit{"old", 1, "x", {}}}, 3, 4};
  EXPECT_FALSE(begin_search_run(state, results, {"/", " \t\u3000", "", "", {}}).has_value());
  EXPECT_EQ(state.status, SearchStatus::Idle);
  EXPECT_EQ(state.generation, 1u);
  EXPECT_TRUE(results.hits.empty());
  EXPECT_EQ(results.file_count, 0u);

  const auto run = begin_search_run(state, results, {"/w", "q", " a.rs", "  ", {}});
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(state.status, SearchStatus::Searching);
  EXPECT_EQ(run->limit, kSearchHitLimit);
  EXPECT_EQ(run->include, std::vector<std::string>{" a.rs"});
  EXPECT_TRUE(run->exclude.empty());
}

TEST(SearchRun, OnlyTheNewestOfThreeQuickQueriesIsApplied) {
  vyr::testing::TempDir dir;
  dir.write("a.txt", "a\nab\nabc\n");
  SearchState state;
  SearchResults results;
  std::vector<std::pair<std::uint64_t, std::future<std::optional<SearchOutcome>>>> runs;
  for (const char* query : {"a", "ab", "abc"}) {
    auto run = begin_search_run(state, results, {dir.path(), query, "", "", {}});
    ASSERT_TRUE(run.has_value());
    runs.emplace_back(state.generation,
                      std::async(std::launch::async, debounced_search, *run, test_sources(), state.cancel_token(),
                                 kSearchDebounce));
  }
  // Apply in reverse order of starting, so a stale result would overwrite the newest one.
  std::ranges::reverse(runs);
  std::vector<bool> applied;
  for (auto& [generation, future] : runs) {
    auto outcome = future.get();
    applied.push_back(outcome && apply_search_outcome(state, results, generation, std::move(*outcome)));
  }
  EXPECT_EQ(applied, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(state.status, SearchStatus::Done);
  ASSERT_EQ(results.hits.size(), 1u);
  EXPECT_EQ(results.hits[0].text, "abc");
}

TEST(SearchRun, AStaleOutcomeIsDropped) {
  SearchState state;
  SearchResults results;
  const auto first = state.next_generation("x");
  const auto token = state.cancel_token();
  EXPECT_FALSE(token.cancelled());
  state.next_generation("y");
  EXPECT_TRUE(token.cancelled());
  SearchOutcome outcome;
  outcome.hits.push_back(SearchHit{"a", 1, "x", {}});
  EXPECT_FALSE(apply_search_outcome(state, results, first, outcome));
  EXPECT_TRUE(results.hits.empty());
  EXPECT_EQ(state.status, SearchStatus::Searching);
}

}  // namespace
}  // namespace vyr::search
