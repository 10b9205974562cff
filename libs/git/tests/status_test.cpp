#include "git/status.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "git/libgit2.hpp"
#include "git/tests/git_repo.hpp"

namespace vyr {
namespace {

using enum FileStatus;
using testing::GitRepo;

TEST(MergePathStatus, CombinesEveryPairOfReports) {
  constexpr FileStatus A = Added, M = Modified, D = Deleted, R = Renamed, P = Copied, C = Conflicted, T = TypeChanged,
                       O = Other;
  const std::array<FileStatus, 8> order = {A, M, D, R, P, C, T, O};
  // Row: the status already recorded; column: the new report, both in the order above.
  const std::array<std::array<FileStatus, 8>, 8> expected = {{
      {A, M, M, R, P, C, T, A},
      {M, M, M, M, M, C, M, M},
      {M, M, D, R, P, C, T, D},
      {R, M, R, R, R, C, R, R},
      {P, M, P, R, P, C, P, P},
      {C, C, C, C, C, C, C, C},
      {T, M, T, R, P, C, T, T},
      {A, M, D, R, P, C, T, O},
  }};
  for (size_t row = 0; row < 8; ++row) {
    for (size_t column = 0; column < 8; ++column) {
      PathStatusMap map;
      merge_path_status(map, "f", order[row]);
      merge_path_status(map, "f", order[column]);
      EXPECT_EQ(map.at("f"), expected[row][column]) << "existing " << row << ", new " << column;
    }
  }
}

// Every kind of change, spread over folders so that a walk cut into parts has renames across
// parts (staged at the top, in the work tree from docs/ to notes/) and untracked files in split
// folders.
TEST(RepositoryStatus, ReportsEachKindOfChangeOncePerPathHoweverTheWalkIsCut) {
  GitRepo repo;
  for (const char* name : {"modified.txt", "deleted.txt", "staged_deleted.txt", "old.txt", "moved_then_edited.txt",
                           "conflict.txt", "link_target.txt", "docs/guide.txt", "docs/edited.txt", "docs/kept.txt"}) {
    repo.write(name, std::string(name) + " has some lines\nof text\nthat stay\nas they were\n");
  }
  repo.commit("base");
  ASSERT_TRUE(repo.merge_with_conflict_in("conflict.txt"));

  repo.write("modified.txt", "changed\n");
  std::filesystem::remove(repo / "deleted.txt");
  repo.git({"rm", "-q", "staged_deleted.txt"});
  repo.git({"mv", "old.txt", "renamed.txt"});
  repo.git({"mv", "moved_then_edited.txt", "moved.txt"});
  repo.write("moved.txt", "edited after the move\n");
  repo.write("added_then_edited.txt", "a\n");
  repo.git({"add", "added_then_edited.txt"});
  repo.write("added_then_edited.txt", "b\n");
  repo.write("added_then_deleted.txt", "a\n");
  repo.git({"add", "added_then_deleted.txt"});
  std::filesystem::remove(repo / "added_then_deleted.txt");
  repo.write("intent.txt", "later\n");
  repo.git({"add", "-N", "intent.txt"});
  repo.write("untracked/deep/file.txt", "new\n");
  repo.write("docs/untracked.txt", "new\n");
  std::filesystem::remove(repo / "link_target.txt");
  std::filesystem::create_symlink("modified.txt", repo / "link_target.txt");
  std::filesystem::create_directories(repo / "notes");
  std::filesystem::rename(repo / "docs/guide.txt", repo / "notes/guide.txt");
  std::filesystem::remove(repo / "docs/edited.txt");
  repo.write("notes/edited.txt", "docs/edited.txt has some lines\nof text\nthat stay\nas they were\nand one more\n");

  const PathStatusMap expected = {
      {"added_then_deleted.txt", Modified},
      {"added_then_edited.txt", Modified},
      {"conflict.txt", Conflicted},
      {"deleted.txt", Deleted},
      {"docs/untracked.txt", Added},
      {"intent.txt", Added},
      {"link_target.txt", TypeChanged},
      {"modified.txt", Modified},
      {"moved.txt", Modified},
      {"notes/edited.txt", Modified},
      {"notes/guide.txt", Renamed},
      {"renamed.txt", Renamed},
      {"staged_deleted.txt", Deleted},
      {"untracked/deep/file.txt", Added},
  };
  auto opened = discover_repository(repo.path());
  ASSERT_TRUE(opened);
  for (WalkSplit split : {WalkSplit{}, WalkSplit{.threads = 3, .paths_per_part = 1},
                          WalkSplit{.threads = 2, .paths_per_part = 4}, WalkSplit{.threads = 1, .paths_per_part = 2}}) {
    auto walk = status_walk(opened->get(), split);
    ASSERT_TRUE(walk) << walk.error();
    EXPECT_EQ(*walk, expected) << split.threads << " threads, " << split.paths_per_part << " paths a part";
  }
}

// The handles of a walk are kept for the next: a later walk still sees the index and HEAD as
// they are then.
TEST(RepositoryStatus, AWalkSeesWhatChangedSinceTheLastOne) {
  GitRepo repo;
  for (const char* name : {"a/one.txt", "a/two.txt", "b/three.txt", "c.txt"}) repo.write(name, "1\n");
  repo.commit("base");
  auto opened = discover_repository(repo.path());
  ASSERT_TRUE(opened);
  const WalkSplit split{.threads = 2, .paths_per_part = 1};
  auto walk = [&] { return status_walk(opened->get(), split).value_or(PathStatusMap{{"failed", Other}}); };
  EXPECT_EQ(walk(), PathStatusMap{});
  repo.write("a/two.txt", "2\n");
  repo.git({"add", "a/two.txt"});
  EXPECT_EQ(walk(), (PathStatusMap{{"a/two.txt", Modified}}));
  repo.commit("second");
  EXPECT_EQ(walk(), PathStatusMap{});
  repo.git({"rm", "-q", "b/three.txt"});  // in HEAD only now
  EXPECT_EQ(walk(), (PathStatusMap{{"b/three.txt", Deleted}}));
}

// Staged changes whatever the index cached of its folders' trees: known and HEAD's, unknown after
// a change, known but not HEAD's after a soft reset; with a folder beside files that extend its
// name, which the library's walk of a path list can lose.
TEST(RepositoryStatus, StagedChangesShowWhateverTheIndexCachedOfItsTrees) {
  struct Case {
    const char* name;
    std::function<void(const GitRepo&)> change;
    PathStatusMap expected;
  };
  const std::vector<Case> cases = {
      {"a change in the work tree only",
       [](const GitRepo& r) { r.write("bar/z.txt", "changed\n"); },
       {{"bar/z.txt", Modified}}},
      {"git add after the commit",
       [](const GitRepo& r) {
         r.write("foo/y.txt", "changed\n");
         r.git({"add", "foo/y.txt"});
       },
       {{"foo/y.txt", Modified}}},
      {"git update-index after the commit",
       [](const GitRepo& r) {
         r.write("bar/deep/w.txt", "changed\n");
         r.git({"update-index", "bar/deep/w.txt"});
       },
       {{"bar/deep/w.txt", Modified}}},
      {"a soft reset",
       [](const GitRepo& r) {
         r.write("foo/y.txt", "changed\n");
         r.commit("second");
         r.git({"reset", "-q", "--soft", "HEAD~1"});
       },
       {{"foo/y.txt", Modified}}},
      {"a file beside the folder gone from the index",
       [](const GitRepo& r) {
         r.git({"rm", "-q", "foo.a"});
         r.write("foo/y.txt", "changed\n");
         r.git({"add", "foo/y.txt"});
       },
       {{"foo.a", Deleted}, {"foo/y.txt", Modified}}},
      {"a folder gone from the index",
       [](const GitRepo& r) {
         r.git({"rm", "-q", "-r", "bar"});
       },
       {{"bar/deep/w.txt", Deleted}, {"bar/z.txt", Deleted}}},
  };
  // A repository that folds case keeps its index in another order, which the cached trees cannot follow.
  for (const Case& c : cases) {
    for (const char* folds_case : {"false", "true"}) {
      GitRepo repo;
      repo.git({"config", "core.ignorecase", folds_case});
      for (const char* name : {"foo/y.txt", "foo.a", "foo.b", "bar/z.txt", "bar/deep/w.txt", "top.txt"})
        repo.write(name, std::string(name) + "\n");
      repo.commit("base");
      c.change(repo);
      auto opened = discover_repository(repo.path());
      ASSERT_TRUE(opened);
      for (WalkSplit split :
           {WalkSplit{}, WalkSplit{.threads = 2, .paths_per_part = 1}, WalkSplit{.threads = 2, .paths_per_part = 3},
            WalkSplit{.threads = 1, .paths_per_part = 2}}) {
        auto walk = status_walk(opened->get(), split);
        ASSERT_TRUE(walk) << walk.error();
        EXPECT_EQ(*walk, c.expected) << c.name << ", folding case " << folds_case << ", " << split.threads
                                     << " threads, " << split.paths_per_part << " paths a part";
      }
    }
  }
}

TEST(RepositoryStatus, BranchLabelNamesTheBranchOrSaysDetached) {
  GitRepo repo;
  auto unborn = discover_repository(repo.path());
  ASSERT_TRUE(unborn);
  EXPECT_EQ(branch_label(unborn->get()), "main");
  repo.write("a.txt", "a\n");
  repo.commit("first");
  repo.git({"checkout", "-q", "-b", "feature/x"});
  auto on_branch = discover_repository(repo.path());
  EXPECT_EQ(branch_label(on_branch->get()), "feature/x");
  repo.git({"checkout", "-q", "--detach"});
  auto detached = discover_repository(repo.path());
  EXPECT_EQ(branch_label(detached->get()), "detached");
}

TEST(RepositoryStatus, SummaryCountsLinesAndTheUpstreamDistance) {
  GitRepo upstream;
  upstream.write("code.txt", "one\ntwo\nthree\n");
  upstream.write("link", "");
  std::filesystem::remove(upstream / "link");
  std::filesystem::create_symlink("code.txt", upstream / "link");
  upstream.commit("base");
  GitRepo repo;
  repo.git({"remote", "add", "origin", upstream.path().string()});
  repo.git({"fetch", "-q", "origin"});
  repo.git({"reset", "-q", "--hard", "origin/main"});
  repo.git({"branch", "-q", "--set-upstream-to=origin/main"});
  upstream.write("theirs.txt", "1\n");
  upstream.commit("theirs 1");
  upstream.write("theirs.txt", "2\n");
  upstream.commit("theirs 2");
  repo.git({"fetch", "-q"});
  repo.write("mine.txt", "1\n");
  repo.commit("mine");

  repo.write("code.txt", "one\n2\nthree\nfour\n");  // +2 -1
  repo.write("sub/new.txt", "a\nb\nc\n");           // +3
  std::filesystem::remove(repo / "link");
  std::filesystem::create_symlink("elsewhere.txt", repo / "link");  // link text: +1 -1
  GitRepo nested;  // an untracked repository inside the work tree is a folder entry: left out
  std::filesystem::rename(nested.path(), repo / "nested");
  std::filesystem::create_directories(nested.path());

  RepositorySummary summary = read_repository_summary(repo / "sub");
  ASSERT_TRUE(summary.status);
  EXPECT_EQ(summary.status->branch, "main");
  EXPECT_EQ(summary.status->files.at("sub/new.txt"), Added);
  EXPECT_EQ(summary.status->files.at("code.txt"), Modified);
  EXPECT_EQ(summary.added, 6u);
  EXPECT_EQ(summary.removed, 2u);
  EXPECT_EQ(summary.ahead_behind, (std::pair<uint64_t, uint64_t>{1, 2}));

  repo.git({"checkout", "-q", "-b", "no-upstream"});
  EXPECT_FALSE(read_repository_summary(repo.path()).ahead_behind);
}

// Before the first commit everything in the index is new: staged files are added whatever the
// work tree did to them since, and no upstream can be ahead or behind.
TEST(RepositoryStatus, OnAnUnbornBranchTheIndexIsAllNew) {
  GitRepo repo;
  repo.write("staged.txt", "one\ntwo\n");
  repo.write("docs/staged_then_edited.txt", "a\n");
  repo.git({"add", "staged.txt", "docs/staged_then_edited.txt"});
  repo.write("docs/staged_then_edited.txt", "a\nb\n");
  repo.write("untracked.txt", "new\n");

  const PathStatusMap expected = {
      {"docs/staged_then_edited.txt", Modified},
      {"staged.txt", Added},
      {"untracked.txt", Added},
  };
  auto opened = discover_repository(repo.path());
  ASSERT_TRUE(opened);
  for (WalkSplit split : {WalkSplit{}, WalkSplit{.threads = 2, .paths_per_part = 1}}) {
    auto walk = status_walk(opened->get(), split);
    ASSERT_TRUE(walk) << walk.error();
    EXPECT_EQ(*walk, expected) << split.threads << " threads";
  }
  RepositorySummary summary = read_repository_summary(repo.path());
  ASSERT_TRUE(summary.status);
  EXPECT_EQ(summary.status->branch, "main");
  EXPECT_EQ(summary.status->files, expected);
  EXPECT_EQ(summary.added + summary.removed, 0u);  // no HEAD to count lines against
  EXPECT_FALSE(summary.ahead_behind);
}

TEST(RepositoryStatus, OutsideARepositoryThereIsNothing) {
  testing::TempDir dir;
  RepositorySummary summary = read_repository_summary(dir.path());
  EXPECT_FALSE(summary.status);
  EXPECT_EQ(summary.added, 0u);
  EXPECT_EQ(summary.removed, 0u);
  EXPECT_FALSE(summary.ahead_behind);
}

}  // namespace
}  // namespace vyr
