#include "git/status.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "git/libgit2.hpp"
#include "git/line_marks.hpp"
#include "git/working_tree_diff.hpp"
#include "git/tests/git_repo.hpp"

namespace vyr {
namespace {

using enum FileStatus;
using testing::GitRepo;
using testing::numbered_lines;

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

// What git status letters each path (`git status --porcelain=v1 -z`): a rename or copy under
// its new path, its source not listed.
std::map<std::string, std::string> git_letters(const GitRepo& repo) {
  const std::string out = repo.git({"status", "--porcelain=v1", "-z", "--untracked-files=all"});
  std::map<std::string, std::string> letters;
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\0', at);
    const std::string record = out.substr(at, end - at);
    at = end + 1;
    const std::string xy = record.substr(0, 2);
    letters[record.substr(3)] = xy;
    if (xy.find_first_of("RC") != std::string::npos) at = out.find('\0', at) + 1;  // the source
  }
  return letters;
}

// The one status the window shows for git's two letters (index, work tree).
FileStatus shown_status(const std::string& xy) {
  static const std::map<std::string, FileStatus> kShown = {
      {"??", Added},      {"A ", Added},      {" A", Added},       {" M", Modified},   {"M ", Modified},
      {"MM", Modified},   {"AM", Modified},   {"AD", Modified},    {"RM", Modified},   {" D", Deleted},
      {"D ", Deleted},    {"R ", Renamed},    {"C ", Copied},      {" T", TypeChanged}, {"T ", TypeChanged},
      {"UU", Conflicted}, {"AA", Conflicted}, {"DU", Conflicted},  {"UD", Conflicted},
  };
  auto found = kShown.find(xy);
  if (found == kShown.end()) ADD_FAILURE() << "git's letters \"" << xy << "\" are not in the table";
  return found == kShown.end() ? Other : found->second;
}

PathStatusMap status_git_shows(const GitRepo& repo) {
  PathStatusMap shown;
  for (const auto& [path, xy] : git_letters(repo)) shown[path] = shown_status(xy);
  return shown;
}

// Every kind of change, spread over folders so that a walk cut into parts has staged renames
// across parts and untracked files in split folders, compared with git status however the walk
// is cut and whatever the configuration pairs as renames and copies.
TEST(RepositoryStatus, EveryKindOfChangeAsGitStatusLettersIt) {
  for (const char* renames : {"", "copies", "false"}) {
    SCOPED_TRACE(std::string("status.renames ") + renames);
    GitRepo repo;
    if (*renames != '\0') repo.git({"config", "status.renames", renames});
    for (const char* name : {"modified.txt", "deleted.txt", "staged_deleted.txt", "old.txt", "moved_then_edited.txt",
                             "renamed_then_edited.txt", "source.txt", "conflict.txt", "link_target.txt",
                             "docs/guide.txt", "docs/edited.txt", "docs/kept.txt"}) {
      repo.write(name, numbered_lines(6, name));
    }
    repo.commit("base");
    ASSERT_TRUE(repo.merge_with_conflict_in("conflict.txt"));

    repo.write("modified.txt", "changed\n");
    std::filesystem::remove(repo / "deleted.txt");
    repo.git({"rm", "-q", "staged_deleted.txt"});
    repo.git({"mv", "old.txt", "renamed.txt"});
    repo.git({"mv", "moved_then_edited.txt", "moved.txt"});
    repo.write("moved.txt", "edited after the move\n");
    repo.git({"mv", "renamed_then_edited.txt", "renamed_and_edited.txt"});
    repo.write("renamed_and_edited.txt", numbered_lines(6, "renamed_then_edited.txt") + "and one more\n");
    repo.git({"add", "renamed_and_edited.txt"});
    std::filesystem::copy_file(repo / "source.txt", repo / "copy.txt");
    repo.write("source.txt", numbered_lines(6, "source.txt") + "and one more\n");
    repo.git({"add", "source.txt", "copy.txt"});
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
    // Moved in the work tree only: git status pairs nothing there.
    std::filesystem::create_directories(repo / "notes");
    std::filesystem::rename(repo / "docs/guide.txt", repo / "notes/guide.txt");
    std::filesystem::remove(repo / "docs/edited.txt");
    repo.write("notes/edited.txt", numbered_lines(6, "docs/edited.txt") + "and one more\n");

    const PathStatusMap expected = status_git_shows(repo);
    EXPECT_EQ(expected.at("docs/guide.txt"), Deleted);
    EXPECT_EQ(expected.at("notes/guide.txt"), Added);
    EXPECT_EQ(expected.at("renamed_and_edited.txt"), *renames == 'f' ? Added : Renamed);
    EXPECT_EQ(expected.at("copy.txt"), *renames == 'c' ? Copied : Added);
    auto opened = discover_repository(repo.path());
    ASSERT_TRUE(opened);
    for (WalkSplit split : {WalkSplit{}, WalkSplit{.threads = 3, .paths_per_part = 1},
                            WalkSplit{.threads = 2, .paths_per_part = 4}, WalkSplit{.threads = 1, .paths_per_part = 2}}) {
      auto walk = status_walk(opened->get(), split);
      ASSERT_TRUE(walk) << walk.error();
      EXPECT_EQ(*walk, expected) << split.threads << " threads, " << split.paths_per_part << " paths a part";
    }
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
  // A repository that folds case keeps its index in another order ("B/x.txt" after "bar/"), which
  // neither the index file's order nor its cached trees follow.
  for (const Case& c : cases) {
    for (const char* folds_case : {"false", "true"}) {
      GitRepo repo;
      repo.git({"config", "core.ignorecase", folds_case});
      for (const char* name : {"foo/y.txt", "foo.a", "foo.b", "bar/z.txt", "bar/deep/w.txt", "top.txt", "B/x.txt"})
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

using LineCounts = std::map<std::string, std::pair<uint32_t, uint32_t>>;

// `git diff HEAD --numstat -z`: lines added and removed per path, a rename or copy under its new
// path.
LineCounts git_numstat(const GitRepo& repo) {
  const std::string out = repo.git({"diff", "HEAD", "--numstat", "-z"});
  std::vector<std::string> fields;
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\0', at);
    fields.push_back(out.substr(at, end - at));
    at = end + 1;
  }
  LineCounts counts;
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& record = fields[i];
    const size_t first_tab = record.find('\t');
    const size_t second_tab = record.find('\t', first_tab + 1);
    std::string path = record.substr(second_tab + 1);
    if (path.empty()) {
      path = fields.at(i + 2);
      i += 2;
    }
    counts[path] = {std::stoul(record.substr(0, first_tab)), std::stoul(record.substr(first_tab + 1))};
  }
  return counts;
}

LineCounts counts_of(const std::vector<DiffFile>& files) {
  LineCounts counts;
  for (const DiffFile& file : files) counts[file.path] = {file.added, file.removed};
  return counts;
}

// Per file and in total, the working tree's lines against HEAD are git's: a rename or copy counts
// its changes against its source, a file git converts the line endings of counts only its edits,
// and a name that is not UTF-8 counts too.
TEST(RepositoryStatus, TotalsCountTheLinesGitDiffCounts) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> config;
    std::function<void(const GitRepo&)> change;
  };
  const std::string forty = numbered_lines(40, "text");
  const std::string forty_edited = numbered_lines(5, "text") + "edited\nedited too\n" + forty.substr(forty.find("text line 7"));
  const std::vector<Case> cases = {
      {"a staged rename with edits", {},
       [&](const GitRepo& r) {
         r.git({"mv", "base.txt", "renamed.txt"});
         r.write("renamed.txt", forty_edited);
         r.git({"add", "renamed.txt"});
       }},
      {"a staged rename edited in the work tree", {},
       [&](const GitRepo& r) {
         r.git({"mv", "base.txt", "renamed.txt"});
         r.write("renamed.txt", forty_edited);
       }},
      {"a staged copy", {{"diff.renames", "copies"}},
       [&](const GitRepo& r) {
         r.write("copy.txt", forty_edited);
         r.write("base.txt", forty + "one more\n");
         r.git({"add", "copy.txt", "base.txt"});
       }},
      {"line endings converted on checkout", {{"core.autocrlf", "true"}},
       [&](const GitRepo& r) {
         std::filesystem::remove(r / "base.txt");
         r.git({"checkout", "--", "base.txt"});
         std::string crlf;
         for (char c : forty_edited) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
         r.write("base.txt", crlf);
       }},
      {"a name that is not UTF-8", {},
       [&](const GitRepo& r) {
         r.write("caf\xe9.txt", "two\n");
         r.git({"add", "caf\xe9.txt"});
         r.write("caf\xe9.txt", "two\nthree\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GitRepo repo;
    for (const auto& [key, value] : c.config) repo.git({"config", key, value});
    repo.write("base.txt", forty);
    repo.write("caf\xe9.txt", "one\n");
    repo.commit("base");
    c.change(repo);
    const LineCounts expected = git_numstat(repo);
    ASSERT_FALSE(expected.empty());
    auto entries = working_tree_diff(repo.path());
    ASSERT_TRUE(entries) << entries.error();
    EXPECT_EQ(counts_of(*entries), expected);
    RepositorySummary summary = read_repository_summary(repo.path());
    uint32_t added = 0;
    uint32_t removed = 0;
    for (const auto& [path, count] : expected) {
      added += count.first;
      removed += count.second;
    }
    EXPECT_EQ(summary.added, added);
    EXPECT_EQ(summary.removed, removed);
  }
}

// A checkout whose line endings git converts is clean to the marks and the totals as to git
// status; an edit marks and counts its own line only.
TEST(RepositoryStatus, LineEndingsGitConvertsAreNoChange) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> config;
    std::string attributes;
  };
  const std::vector<Case> cases = {
      {"core.autocrlf", {{"core.autocrlf", "true"}}, ""},
      {"an eol attribute", {}, "*.txt eol=crlf\n"},
      {"a text attribute and core.eol", {{"core.eol", "crlf"}}, "*.txt text\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GitRepo repo;
    for (const auto& [key, value] : c.config) repo.git({"config", key, value});
    if (!c.attributes.empty()) repo.write(".gitattributes", c.attributes);
    repo.write("a.txt", "one\ntwo\nthree\n");
    repo.commit("base");
    std::filesystem::remove(repo / "a.txt");
    repo.git({"checkout", "--", "a.txt"});
    std::ifstream in(repo / "a.txt", std::ios::binary);
    const std::string checked_out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(checked_out, "one\r\ntwo\r\nthree\r\n");
    ASSERT_EQ(repo.git({"status", "--porcelain"}), "");

    auto marks = file_line_marks(repo.path(), repo / "a.txt");
    ASSERT_TRUE(marks) << marks.error();
    EXPECT_TRUE(marks->empty());
    RepositorySummary clean = read_repository_summary(repo.path());
    EXPECT_EQ(clean.added + clean.removed, 0u);

    repo.write("a.txt", "one\r\nTWO\r\nthree\r\n");
    marks = file_line_marks(repo.path(), repo / "a.txt");
    ASSERT_TRUE(marks) << marks.error();
    EXPECT_EQ(*marks, (LineMarks{{2, LineMark::Modified}}));
    RepositorySummary edited = read_repository_summary(repo.path());
    EXPECT_EQ(git_numstat(repo), (LineCounts{{"a.txt", {1, 1}}}));
    EXPECT_EQ(edited.added, 1u);
    EXPECT_EQ(edited.removed, 1u);
  }
}

// An attribute file edited in the work tree is the one that applies to a work-tree file, as git
// diff takes it: the index's copy of it adds no rule. Here the work tree's copy was emptied, so
// the CRLF lines are changes to git, and to the marks, the totals and the diff screen's texts.
TEST(RepositoryStatus, WorkTreeFilesTakeTheWorkTreesAttributesAsGitDiffDoes) {
  GitRepo repo;
  repo.write(".gitattributes", "*.txt eol=crlf\n");
  repo.write("a.txt", "one\ntwo\nthree\n");
  repo.commit("base");
  repo.write(".gitattributes", "");
  repo.write("a.txt", "one\r\nTWO\r\nthree\r\n");

  auto marks = file_line_marks(repo.path(), repo / "a.txt");
  ASSERT_TRUE(marks) << marks.error();
  EXPECT_EQ(*marks, line_marks_from_diff(repo.git({"diff", "-U0", "--", "a.txt"})));
  EXPECT_EQ(marks->size(), 3u);

  const LineCounts expected = git_numstat(repo);
  ASSERT_EQ(expected.at("a.txt"), std::pair(3u, 3u));
  auto entries = working_tree_diff_entries(repo.path(), "HEAD");
  ASSERT_TRUE(entries) << entries.error();
  EXPECT_EQ(counts_of(*entries), expected);
  RepositorySummary summary = read_repository_summary(repo.path());
  EXPECT_EQ(summary.added, 3u);
  EXPECT_EQ(summary.removed, 4u);  // and the emptied attribute line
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
