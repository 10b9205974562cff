/*
 * Runs whole searches over small trees in temporary folders and checks hits, counts and errors,
 * then the life of a run from its start to applying its outcome. Most tests build a request, pass
 * it to spawn_search and compare hits as "path:line" strings, so order is checked along with
 * content. The tests of the hit limit work out the expected result on their own, with a plain
 * sort, and compare it with runs on one and on eight threads. The last tests drive SearchState,
 * where a generation number decides whether an outcome still counts.
 */
#include "search/search.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <future>

#include "base/testing/temp_dir.hpp"
#include "base/testing/unprivileged.hpp"
#include "search/search_state.hpp"

namespace vyr::search {
namespace {

namespace fs = std::filesystem;

// Every request starts with the limit of 120 and no include or exclude; a test that needs others
// changes the copy it gets.
SearchRequest request(const fs::path& root, std::string query, SearchOptions options = {}) {
  return SearchRequest{kSearchHitLimit, root, std::move(query), {}, {}, options};
}

// Keeps the order of the hits, so comparing the result also checks their sorting.
std::vector<std::string> hit_paths(const SearchOutcome& outcome) {
  std::vector<std::string> out;
  for (const auto& hit : outcome.hits) out.push_back(hit.path + ":" + std::to_string(hit.line_number));
  return out;
}

TEST(ProjectSearch, HitsCarryPathLineTextAndRanges) {
  vyr::testing::TempDir dir;
  dir.write("src/a.rs", "let foo = 1;\r\nfoo(foo)\n");
  dir.write("b.txt",
            "no\n\xFF"
            "foo\n");
  dir.write(".git/config", "foo\n");
  dir.write("deep/.git/HEAD", "foo\n");
  const auto outcome = spawn_search(request(dir.path(), "foo"));
  EXPECT_FALSE(outcome.last_error.has_value());
  EXPECT_EQ(hit_paths(outcome), (std::vector<std::string>{"b.txt:2", "src/a.rs:1", "src/a.rs:2"}));
  // Files below a ".git" folder, at the root or deeper, are not even counted as searched.
  EXPECT_EQ(outcome.files_searched, 2u);
  EXPECT_EQ(outcome.matching_lines, 3u);
  EXPECT_EQ(outcome.hits[0].text,
            "\uFFFD"
            "foo");
  // In the raw line "foo" is at 1 to 4; the one bad byte before it becomes three, which moves it
  // to 3 to 6.
  EXPECT_EQ(outcome.hits[0].ranges, (std::vector<ByteRange>{{3, 6}}));  // on the text, past U+FFFD
  EXPECT_EQ(outcome.hits[1].text, "let foo = 1;");
  EXPECT_EQ(outcome.hits[2].ranges, (std::vector<ByteRange>{{0, 3}, {4, 7}}));
}

// "a.txt" alone has 200 matching lines, so it fills the limit of 120 and no hit of "b.txt" can get
// in.
TEST(ProjectSearch, StopsAtTheHitLimit) {
  vyr::testing::TempDir dir;
  std::string many;
  for (int i = 0; i < 200; ++i) many += "match\n";
  dir.write("a.txt", many);
  dir.write("b.txt", many);
  const auto outcome = spawn_search(request(dir.path(), "match"));
  EXPECT_EQ(outcome.hits.size(), 120u);
  // Counts the hits kept, not the 400 lines that would match.
  EXPECT_EQ(outcome.matching_lines, 120u);
  EXPECT_LE(outcome.files_searched, 2u);
}

// Many files searched by several threads: hits come by path, component by component, and
// each file's hits in line order.
TEST(ProjectSearch, HitsComeSortedByPath) {
  vyr::testing::TempDir dir;
  std::vector<std::string> expected;
  for (int i = 0; i < 30; ++i) {
    // "d/" makes files in a folder and "d-" files at the root. By plain bytes "d-0" would sort
    // before "d/0", as '-' is below '/'; by components "d" comes before "d-0".
    for (const char* folder : {"d/", "d-"}) dir.write(folder + std::to_string(i), "hit\nmiss\nhit\n");
  }
  for (const char* folder : {"d/", "d-"}) {
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) names.push_back(folder + std::to_string(i));
    // Sorted as strings, so "d/10" comes before "d/2"; the numbers in the names do not count as
    // numbers.
    std::ranges::sort(names);
    for (const auto& name : names) expected.insert(expected.end(), {name + ":1", name + ":3"});
  }
  auto all = request(dir.path(), "hit");
  // Without a limit the hits arrive file by file in any order, and the sort in spawn_search has to
  // put them right.
  all.limit.reset();
  EXPECT_EQ(hit_paths(spawn_search(all)), expected);
}

// Paths split into their components, compared as lists: "a/b" before "a-b".
bool component_less(const std::string& a, const std::string& b) {
  const auto parts = [](const std::string& path) {
    // Starts with one empty part, so that back() is valid for the first character.
    std::vector<std::string> out(1);
    for (const char c : path) {
      if (c == '/') {
        out.emplace_back();
      } else {
        out.back() += c;
      }
    }
    return out;
  };
  // Vectors compare part by part. This is written apart from the path_less that the search uses,
  // so the two check each other.
  return parts(a) < parts(b);
}

// More matching lines than the limit, spread over nested folders searched by several threads,
// and one file with 200 of them.
class ManyHitsTree {
 public:
  // In path order the folders before "big.txt" give 40, 20 and 20 hits, so a limit of 120 takes 40
  // more from the big file. Changing a count here moves the cut and breaks the numbers that the
  // limit test expects.
  ManyHitsTree() {
    const auto small = [&](const std::string& folder, int count) {
      // Starting at 10 keeps the numbers at two digits (10 to 39), so names sort as their numbers
      // do.
      for (int i = 0; i < count; ++i) add(folder + "f" + std::to_string(10 + i), 2);
    };
    small("a/", 20);
    small("a/sub/", 10);
    small("a-b/", 10);
    add("big.txt", 200);
    small("c/", 30);
    // Sorts before the files right in "c/", because the part "d" is less than "f10".
    small("c/d/", 30);
    small("e/", 30);
  }
  const fs::path& root() const { return dir_.path(); }

  struct Expected {
    std::vector<std::string> hits;  // "path:line"
    std::uint64_t files_searched = 0;
  };
  // The first `limit` matching lines in path order, then line order, of the files `kept` lets in,
  // and how many of those files come up to the last of them.
  Expected first(std::size_t limit, const std::function<bool(const std::string&)>& kept) const {
    std::vector<std::pair<std::string, int>> lines;
    for (const auto& [path, count] : files_)
      for (int i = 0; i < count && kept(path); ++i) lines.emplace_back(path, 2 * i + 1);
    std::ranges::sort(lines, [](const auto& a, const auto& b) {
      return a.first != b.first ? component_less(a.first, b.first) : a.second < b.second;
    });
    // Fewer lines than `limit` are all kept; resize must not add empty ones.
    lines.resize(std::min(limit, lines.size()));
    Expected out;
    for (const auto& [path, line] : lines) out.hits.push_back(path + ":" + std::to_string(line));
    // Counts the files up to and including the one with the last hit, as a walk in path order
    // would meet them. `limit` must be at least 1, since the last line is read here.
    for (const auto& [path, count] : files_)
      out.files_searched += kept(path) && !component_less(lines.back().first, path);
    return out;
  }

 private:
  // A file whose odd lines match "hit" and whose even lines do not.
  void add(const std::string& path, int hits) {
    std::string text;
    for (int i = 0; i < hits; ++i) text += "hit " + std::to_string(i) + "\nmiss\n";
    dir_.write(path, text);
    files_.emplace_back(path, hits);
  }

  vyr::testing::TempDir dir_;
  std::vector<std::pair<std::string, int>> files_;
};

// Which lines a limited run shows does not depend on which threads find them first: always the
// first ones in path order, as one thread walking in path order finds them.
TEST(ProjectSearch, TheLimitKeepsTheFirstHitsInPathOrderOnAnyNumberOfThreads) {
  const ManyHitsTree tree;
  struct Case {
    const char* exclude;
    std::function<bool(const std::string&)> kept;
    std::size_t hits_from_big_file;
  };
  // The cut falls inside the big file, inside the very first file, or among small files. With
  // "big.txt" left out, 80 hits come from the "a" folders and 40 from the first 20 files of
  // "c/d/", so 60 files count as searched.
  const std::vector<Case> cases = {
      {"", [](const std::string&) { return true; }, 40},
      {"a*", [](const std::string& path) { return !path.starts_with("a"); }, 120},  // the big file comes first
      {"big.txt", [](const std::string& path) { return path != "big.txt"; }, 0},    // the cut falls in c/d/
  };
  for (const auto& c : cases) {
    auto limited = request(tree.root(), "hit");
    // No exclude means an empty list, not a list with an empty glob.
    if (*c.exclude != '\0') limited.exclude = {c.exclude};
    const auto expected = tree.first(kSearchHitLimit, c.kept);
    // Checks the expectation itself first, so that a changed tree cannot quietly move the cut away
    // from the place this case is about.
    ASSERT_EQ(std::ranges::count_if(expected.hits, [](const auto& h) { return h.starts_with("big.txt:"); }),
              static_cast<std::ptrdiff_t>(c.hits_from_big_file));
    // Eight threads run five times, because the order in which they find hits can differ from run
    // to run.
    for (const std::size_t threads : {1, 8, 8, 8, 8, 8}) {
      std::vector<SearchHit> hits;
      // Calls search_workspace directly, since spawn_search picks its own number of threads and
      // sorts again; here the order handed to the sink is what counts.
      auto outcome = search_workspace(limited, {}, threads, [&](std::vector<SearchHit>& file_hits) {
        std::ranges::move(file_hits, std::back_inserter(hits));
      });
      outcome.hits = std::move(hits);
      EXPECT_EQ(hit_paths(outcome), expected.hits) << c.exclude << ", " << threads << " threads";
      EXPECT_EQ(outcome.matching_lines, kSearchHitLimit);
      EXPECT_EQ(outcome.files_searched, expected.files_searched) << c.exclude << ", " << threads << " threads";
    }
  }
}

// Read as a glob, "[id]" would stand for one letter and match "pages/i.tsx" instead of the file
// really named so.
TEST(ProjectSearch, ScopeIsALiteralPathAndExcludeIsOneGlob) {
  vyr::testing::TempDir dir;
  for (const char* name : {"pages/[id].tsx", "pages/i.tsx", "target/out.txt", "src/x.log", "src/x.txt"}) {
    dir.write(name, "text\n");
  }
  auto scoped = request(dir.path(), "text");
  scoped.include = {"pages/[id].tsx"};
  EXPECT_EQ(hit_paths(spawn_search(scoped)), (std::vector<std::string>{"pages/[id].tsx:1"}));

  auto excluded = request(dir.path(), "text");
  excluded.exclude = {"target/**"};
  auto outcome = spawn_search(excluded);
  EXPECT_EQ(outcome.files_searched, 4u);
  excluded.exclude = {"*.log"};
  // Four of five remain: a glob without a slash also reaches "src/x.log" inside a folder.
  EXPECT_EQ(spawn_search(excluded).files_searched, 4u);
  // A comma and blank make one pattern, which matches nothing here.
  excluded.exclude = {"*.log, target/**"};
  EXPECT_EQ(spawn_search(excluded).files_searched, 5u);
}

// The root, the regex and the globs are checked before the walk begins, so each failure returns an
// outcome with no hits and zero counts.
TEST(ProjectSearch, SetupErrorsFailWithCountsZero) {
  vyr::testing::TempDir dir;
  dir.write("a.txt", "(\n");
  const auto bad_regex = spawn_search(request(dir.path(), "(", {.regex = true}));
  ASSERT_TRUE(bad_regex.last_error.has_value());
  EXPECT_NE(bad_regex.last_error->find("missing closing parenthesis"), std::string::npos);
  EXPECT_TRUE(bad_regex.hits.empty());
  EXPECT_EQ(bad_regex.files_searched, 0u);

  const auto no_root = spawn_search(request(dir / "missing", "x"));
  EXPECT_EQ(no_root.last_error, "No such file or directory");

  auto bad_glob = request(dir.path(), "x");
  bad_glob.exclude = {"a[b"};
  const auto glob_outcome = spawn_search(bad_glob);
  ASSERT_TRUE(glob_outcome.last_error.has_value());
  EXPECT_NE(glob_outcome.last_error->find("a[b"), std::string::npos);
}

// Lines with invalid UTF-8 keep their ranges on the shown text, whatever stands before the match.
TEST(ProjectSearch, RangesPointIntoTheLossyText) {
  vyr::testing::TempDir dir;
  // The second line holds two sequences cut short. With each replaced by one three-byte U+FFFD,
  // the raw matches at 3 and 11 move to 4 and 12. The third line starts with a whole three-byte
  // character, so its range stays the same.
  dir.write("a.txt", "\xFF foo bar\n\xE2\x82 foo \xF0\x9F\x98 foo\n\xE2\x82\xAC foo\n");
  const auto outcome = spawn_search(request(dir.path(), "foo"));
  ASSERT_EQ(outcome.hits.size(), 3u);
  for (const auto& hit : outcome.hits) {
    for (const auto& [start, end] : hit.ranges)
      EXPECT_EQ(hit.text.substr(start, end - start), "foo") << hit.line_number;
  }
  EXPECT_EQ(outcome.hits[0].ranges, (std::vector<ByteRange>{{4, 7}}));
  EXPECT_EQ(outcome.hits[1].ranges.size(), 2u);
  EXPECT_EQ(outcome.hits[2].ranges, (std::vector<ByteRange>{{4, 7}}));  // a valid char is kept as it is
}

// Files and folders that cannot be read, or on which the regex gives up, are left out and
// counted; the other files' hits are shown.
TEST(ProjectSearch, UnsearchableEntriesAreSkippedAndCounted) {
  // Permission bits do not stop root, who would read the locked entries and get other counts.
  VYR_RUN_UNPRIVILEGED();
  vyr::testing::TempDir dir;
  vyr::testing::ScopedEnv env({{"HOME", dir.path().string()}, {"XDG_CONFIG_HOME", (dir / "config").string()}});
  dir.write("a.txt", "hit\n");
  dir.write("locked.txt", "hit\n");
  dir.write("closed/b.txt", "hit\n");
  dir.write("z.txt", "hit\n");
  ::chmod((dir / "locked.txt").c_str(), 0);
  ::chmod((dir / "closed").c_str(), 0);
  SearchState state;
  SearchResults results;
  const auto run = begin_search_run(state, results, {dir.path(), "hit", "", "", {}});
  ASSERT_TRUE(run.has_value());
  auto outcome = spawn_search(*run);
  auto first_only = *run;
  first_only.limit = 1;  // what comes after "a.txt" is not counted: the run ends there
  const auto first = spawn_search(first_only);
  ::chmod((dir / "closed").c_str(), 0700);
  EXPECT_EQ(hit_paths(outcome), (std::vector<std::string>{"a.txt:1", "z.txt:1"}));
  // "locked.txt" counts as searched, because a file is tallied before it is opened; "closed/b.txt"
  // is never met.
  EXPECT_EQ(outcome.files_searched, 3u);
  // The locked file and the closed folder, which counts once whatever it holds.
  EXPECT_EQ(outcome.skipped, 2u);
  EXPECT_EQ(hit_paths(first), std::vector<std::string>{"a.txt:1"});
  EXPECT_EQ(first.files_searched, 1u);
  // Both unreadable entries sort after "a.txt", the cut, so they drop out of the count even if a
  // thread had met them.
  EXPECT_EQ(first.skipped, 0u);
  ASSERT_TRUE(apply_search_outcome(state, results, state.generation, std::move(outcome)));
  EXPECT_EQ(state.status, SearchStatus::Done);
  EXPECT_EQ(results.hits.size(), 2u);
  EXPECT_EQ(results.file_count, 3u);
}

TEST(ProjectSearch, AFileOnWhichTheRegexHitsTheMatchLimitIsSkipped) {
  vyr::testing::TempDir dir;
  dir.write("a.txt", "xxy\n");
  dir.write("bad.txt", std::string(40, 'x') + "zy\n");  // backtracks without end before the "z"
  dir.write("c.txt", "xxy\n");
  // "xxy" is the shortest text this matches: each "x+" takes one "x". The long run of "x" can be
  // split in a vast number of ways, and each fails at the "z".
  const auto outcome = spawn_search(request(dir.path(), "(x+x+)+y", {.regex = true}));
  EXPECT_FALSE(outcome.last_error.has_value());
  EXPECT_EQ(hit_paths(outcome), (std::vector<std::string>{"a.txt:1", "c.txt:1"}));
  // The file given up on is in both counts, searched and skipped.
  EXPECT_EQ(outcome.files_searched, 3u);
  EXPECT_EQ(outcome.skipped, 1u);
}

TEST(SearchRun, BlankQueryIsIdleAndStartsNothing) {
  SearchState state;
  // Old results are put in first, so that the test can see them cleared although no run starts.
  SearchResults results{{SearchHit{"old", 1, "x", {}}}, 3, 4};
  // White space beyond ASCII counts as blank too; U+3000 is the ideographic space.
  EXPECT_FALSE(begin_search_run(state, results, {"/", " \t\u3000", "", "", {}}).has_value());
  EXPECT_EQ(state.status, SearchStatus::Idle);
  // A blank query still takes a new generation, which cancels a run started before it.
  EXPECT_EQ(state.generation, 1u);
  EXPECT_TRUE(results.hits.empty());
  EXPECT_EQ(results.file_count, 0u);

  const auto run = begin_search_run(state, results, {"/w", "q", " a.rs", "  ", {}});
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(state.status, SearchStatus::Searching);
  EXPECT_EQ(run->limit, kSearchHitLimit);
  // The leading blank stays, as it may be part of a file name; the blank exclude is dropped
  // instead of becoming a glob.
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
    // The token must be taken before the next begin_search_run, as it carries the generation
    // current at that moment.
    runs.emplace_back(state.generation,
                      std::async(std::launch::async, debounced_search, *run, state.cancel_token(), kSearchDebounce));
  }
  // Apply in reverse order of starting, so a stale result would overwrite the newest one.
  std::ranges::reverse(runs);
  std::vector<bool> applied;
  for (auto& [generation, future] : runs) {
    auto outcome = future.get();
    // A run cancelled while waiting gives no outcome at all; one cancelled later gives one that
    // the generation check turns down. Both count as not applied.
    applied.push_back(outcome && apply_search_outcome(state, results, generation, std::move(*outcome)));
  }
  EXPECT_EQ(applied, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(state.status, SearchStatus::Done);
  // The three queries match three, two and one of the lines, so the count shows whose result was
  // kept.
  ASSERT_EQ(results.hits.size(), 1u);
  EXPECT_EQ(results.hits[0].text, "abc");
}

TEST(SearchRun, AStaleOutcomeIsDropped) {
  SearchState state;
  SearchResults results;
  // The token below belongs to this generation; the second call makes it stale without any thread
  // running.
  const auto first = state.next_generation("x");
  const auto token = state.cancel_token();
  EXPECT_FALSE(token.cancelled());
  state.next_generation("y");
  EXPECT_TRUE(token.cancelled());
  SearchOutcome outcome;
  outcome.hits.push_back(SearchHit{"a", 1, "x", {}});
  EXPECT_FALSE(apply_search_outcome(state, results, first, outcome));
  EXPECT_TRUE(results.hits.empty());
  // Still the status set for "y": a refused outcome touches neither the state nor the results.
  EXPECT_EQ(state.status, SearchStatus::Searching);
}

}  // namespace
}  // namespace vyr::search
