/*
 * Checks the data behind a diff view: commit history, the diffs of a commit, a branch and the
 * working tree, the rows parsed from diff text, and stepping through history. The diff tests share
 * HistoryRepo and name its three commits by their ids. Diff text goes through diff_rows_from_text
 * into rows, which split_diff_row divides into the halves of the split layout and DiffRowsMemo
 * keeps per file.
 */
#include <gtest/gtest.h>

#include "git/diff_rows.hpp"
#include "git/diff_sources.hpp"
#include "git/revisions.hpp"
#include "git/tests/git_repo.hpp"
#include "git/working_tree_diff.hpp"

namespace vyr {
namespace {

using std::string_literals::operator""s;
using testing::GitRepo;
using testing::numbered_lines;

std::vector<std::string> paths_of(const std::vector<DiffFile>& files) {
  std::vector<std::string> paths;
  for (const DiffFile& file : files) paths.push_back(file.path);
  return paths;
}

// Three commits: a root, one that renames, edits and adds a binary, one that deletes.
struct HistoryRepo {
  GitRepo repo;
  std::string root_id, second_id, third_id;

  HistoryRepo() {
    repo.write("a.txt", numbered_lines(12, "a"));
    repo.write("old.txt", numbered_lines(30, "moved"));
    repo.write("gone.txt", "bye\n");
    root_id = repo.commit("root", "2024-01-01T10:00:00+0000");
    // The offset 54 has to fall just past line six of the same text, so that "changed" replaces
    // that line alone: the commit's diff is expected to show one line added and one removed. A
    // change in what numbered_lines writes would move it.
    repo.write("a.txt", numbered_lines(5, "a") + "changed\n" + numbered_lines(12, "a").substr(54));
    repo.git({"mv", "old.txt", "new.txt"});
    repo.write("pic.bin", "\x01\x00\x02"s);
    second_id = repo.commit("second", "2024-01-02T10:00:00+0000");
    std::filesystem::remove(repo / "gone.txt");
    third_id = repo.commit("third", "2024-01-03T10:00:00+0000");
  }
};

TEST(CommitHistory, NewestFirstWithTheirSummaries) {
  HistoryRepo h;
  auto history = load_commit_history(h.repo.path());
  ASSERT_TRUE(history) << history.error();
  ASSERT_EQ(history->size(), 3u);
  EXPECT_EQ((*history)[0].commit_id, h.third_id);
  EXPECT_EQ((*history)[0].commit.summary, "third");
  EXPECT_EQ((*history)[2].commit_id, h.root_id);
  EXPECT_EQ(load_commit_history(h.repo.path(), 2)->size(), 2u);

  GitRepo empty;
  // Without a first commit there is no HEAD to start from, which is an error and not an empty
  // history.
  EXPECT_FALSE(load_commit_history(empty.path()));
}

TEST(CommitDiff, AgainstTheFirstParentWithRenamesAndBinaries) {
  HistoryRepo h;
  auto root = commit_diff(h.repo.path(), h.root_id);
  ASSERT_TRUE(root) << root.error();
  // The root commit has no parent to compare with, so all its files count as added.
  EXPECT_EQ(paths_of(*root), (std::vector<std::string>{"a.txt", "gone.txt", "old.txt"}));
  for (const DiffFile& file : *root) EXPECT_EQ(file.status, FileStatus::Added);
  EXPECT_EQ((*root)[0].added, 12u);

  auto second = commit_diff(h.repo.path(), h.second_id);
  ASSERT_TRUE(second) << second.error();
  // The rename without a content change is not listed.
  EXPECT_EQ(paths_of(*second), (std::vector<std::string>{"a.txt", "pic.bin"}));
  EXPECT_EQ((*second)[0].status, FileStatus::Modified);
  EXPECT_EQ((*second)[0].added, 1u);
  EXPECT_EQ((*second)[0].removed, 1u);
  EXPECT_TRUE((*second)[1].binary);

  auto third = commit_diff(h.repo.path(), h.third_id);
  ASSERT_TRUE(third);
  ASSERT_EQ(third->size(), 1u);
  EXPECT_EQ((*third)[0].status, FileStatus::Deleted);
  EXPECT_EQ((*third)[0].removed, 1u);

  EXPECT_FALSE(commit_diff(h.repo.path(), "0123456789abcdef0123456789abcdef01234567"));
}

TEST(CommitDiff, ARenameWithEditsIsListedUnderItsNewPath) {
  HistoryRepo h;
  h.repo.git({"mv", "new.txt", "newer.txt"});
  h.repo.write("newer.txt", numbered_lines(30, "moved") + "tail\n");
  const std::string id = h.repo.commit("rename with an edit");
  auto files = commit_diff(h.repo.path(), id);
  ASSERT_TRUE(files) << files.error();
  ASSERT_EQ(files->size(), 1u);
  EXPECT_EQ((*files)[0].path, "newer.txt");
  EXPECT_EQ((*files)[0].status, FileStatus::Renamed);
  // The file is matched with new.txt by likeness: 30 lines are kept and one is new, so it counts
  // one added line and not a deletion plus 31 additions.
  EXPECT_EQ((*files)[0].added, 1u);
  EXPECT_EQ((*files)[0].removed, 0u);
}

TEST(WorkingTreeDiff, AgainstABaseIncludesFilesCommittedSinceIt) {
  HistoryRepo h;
  h.repo.write("a.txt", "working copy\n");
  auto against_head = working_tree_diff(h.repo.path());
  ASSERT_TRUE(against_head) << against_head.error();
  EXPECT_EQ(paths_of(*against_head), (std::vector<std::string>{"a.txt"}));
  auto against_root = working_tree_diff_entries(h.repo.path(), h.root_id);
  ASSERT_TRUE(against_root) << against_root.error();
  // The base is two commits back, so their changes show beside the uncommitted one, and the rename
  // appears as two paths, old.txt and new.txt.
  EXPECT_EQ(paths_of(*against_root), (std::vector<std::string>{"a.txt", "gone.txt", "new.txt", "old.txt", "pic.bin"}));
}

TEST(BranchDiff, SinceTheMergeBaseOrNone) {
  HistoryRepo h;
  h.repo.git({"switch", "-q", "-c", "side", h.second_id});
  h.repo.write("side.txt", "side\n");
  const std::string side = h.repo.commit("side work");
  // side left main at the second commit, so that is the merge base; comparing the two tips would
  // also show gone.txt, which side still has.
  auto files = branch_diff(h.repo.path(), h.third_id, side);
  ASSERT_TRUE(files) << files.error();
  EXPECT_EQ(paths_of(*files), (std::vector<std::string>{"side.txt"}));  // not gone.txt: main deleted it

  h.repo.git({"switch", "-q", "--orphan", "lonely"});
  h.repo.write("l.txt", "l\n");
  const std::string lonely = h.repo.commit("lonely");
  EXPECT_EQ(branch_diff(h.repo.path(), h.third_id, lonely).error(), "No merge base; histories are unrelated");
}

TEST(DiffRows, OneHunkInBothLayoutsWithBothLineNumbers) {
  const std::string text =
      "diff --git a/f b/f\n--- a/f\n+++ b/f\n"
      "@@ -10,4 +10,4 @@ fn main() -> i32 {\n"
      " keep\n"
      "-old\n"
      "+new\n"
      "+newer\n"
      " tail\n";
  // The three header lines give no row. The hunk sets both counters to 10; a context row moves
  // both, a removed row the old one and an added row the new one, so "tail" ends up at 12 and 13.
  const std::vector<DiffRow> rows = diff_rows_from_text(text);
  ASSERT_EQ(rows.size(), 6u);
  struct Expected {
    DiffRowKind kind;
    std::optional<uint64_t> old_line, new_line;
    std::string text;
    std::optional<uint64_t> left, right;  // split: the line numbers of the halves drawn
  };
  const Expected expected[] = {
      {DiffRowKind::Hunk, {}, {}, "@@ -10,4 +10,4 @@ fn main() -> i32 {", {}, {}},
      {DiffRowKind::Context, 10, 10, "keep", 10, 10},
      {DiffRowKind::Removed, 11, {}, "old", 11, {}},
      {DiffRowKind::Added, {}, 11, "new", {}, 11},
      {DiffRowKind::Added, {}, 12, "newer", {}, 12},
      {DiffRowKind::Context, 12, 13, "tail", 12, 13},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const Expected& e = expected[i];
    EXPECT_EQ(rows[i], (DiffRow{e.kind, e.old_line, e.new_line, e.text}));
    SplitDiffRow split = split_diff_row(rows[i]);
    // A hunk row runs across both halves; context fills both, a removal only the left and an
    // addition only the right.
    EXPECT_EQ(split.spans, e.kind == DiffRowKind::Hunk);
    EXPECT_EQ(split.left.has_value(), e.left.has_value());
    EXPECT_EQ(split.right.has_value(), e.right.has_value());
    if (split.left) {
      EXPECT_EQ(split.left->line, e.left);
    }
    if (split.right) {
      EXPECT_EQ(split.right->line, e.right);
    }
    if (split.left) {
      EXPECT_EQ(split.left->text, e.text);
    }
  }
  EXPECT_EQ(diff_row_sign(DiffRowKind::Removed), "-");
  EXPECT_EQ(diff_row_sign(DiffRowKind::Hunk), "");
}

// The lines of a file's text without their breaks.
std::vector<std::string> text_lines(std::string_view text) {
  std::vector<std::string> lines;
  // A last line without a break is still a line, and a final break adds no empty one: "a\nb" and
  // "a\nb\n" both give a and b.
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Rows of a committed change as git writes it and as the working tree's diff writes it: every
// row's text is the line its numbers name, and the added and removed rows are as many as git
// counts, with lines that begin like a file header and files without a final line break.
TEST(DiffRows, EveryRowIsTheLineItsNumbersNameInGitsDiffAndOurs) {
  struct Case {
    const char* name;
    std::string before, after;
  };
  // A removed "-- old comment" is written "--- old comment" and an added "++ counter" becomes "+++
  // counter", so a prefix alone cannot tell them from file headers. Where the last line has no
  // break, git adds a note saying so, which must not become a row.
  const std::vector<Case> cases = {
      {"an SQL comment changed", "select 1;\n-- old comment\nselect 2;\n",
       "select 1;\n-- new comment\nselect 2;\n"},
      {"a line beginning \"++ \" added", "a\nb\nc\n", "a\n++ counter\nb\n-- gone\nc\n"},
      {"no line break at the end", "one\ntwo\nthree", "one\nTWO\nthree\nfour"},
      {"a final line break added, then two hunks", numbered_lines(10, "x") + "-- last",
       "-- first\n" + numbered_lines(10, "x") + "-- last\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GitRepo repo;
    repo.write("q.sql", c.before);
    const std::string from = repo.commit("before");
    repo.write("q.sql", c.after);
    // Read while the edit is still uncommitted; the commit that follows then gives git the same
    // change as two revisions.
    auto from_tree = working_tree_diff_entries(repo.path(), from);
    const std::string to = repo.commit("after");
    auto from_git = diff_revisions(repo.path(), from, to);
    ASSERT_TRUE(from_git && from_tree) << (from_git ? from_tree.error() : from_git.error());
    ASSERT_EQ(from_git->size(), 1u);
    ASSERT_EQ(from_tree->size(), 1u);
    const std::vector<std::string> old_lines = text_lines(c.before);
    const std::vector<std::string> new_lines = text_lines(c.after);
    for (const DiffFile& file : {from_git->front(), from_tree->front()}) {
      SCOPED_TRACE(file.text);
      uint32_t added = 0;
      uint32_t removed = 0;
      for (const DiffRow& row : diff_rows_from_text(file.text)) {
        if (row.kind == DiffRowKind::Hunk) continue;
        added += row.kind == DiffRowKind::Added;
        removed += row.kind == DiffRowKind::Removed;
        if (row.old_line) {
          // Line numbers start at 1, so the range is checked before 1 is taken off: a zero would
          // wrap round to a huge index.
          ASSERT_TRUE(*row.old_line >= 1 && *row.old_line <= old_lines.size()) << row.text;
          EXPECT_EQ(old_lines[*row.old_line - 1], row.text);
        }
        if (row.new_line) {
          ASSERT_TRUE(*row.new_line >= 1 && *row.new_line <= new_lines.size()) << row.text;
          EXPECT_EQ(new_lines[*row.new_line - 1], row.text);
        }
      }
      EXPECT_EQ(added, from_git->front().added);
      EXPECT_EQ(removed, from_git->front().removed);
    }
  }
}

TEST(DiffRows, TheMemoParsesATextOnceUntilForgotten) {
  DiffRowsMemo memo;
  DiffFile file{.path = "f", .text = "@@ -1 +1 @@\n-a\n+b\n"};
  const std::vector<DiffRow>* first = &memo.rows(0, file);
  ASSERT_EQ(first->size(), 3u);
  file.text = "@@ -1 +1 @@\n-changed\n";
  EXPECT_EQ(memo.rows(0, file).size(), 3u);  // same file index: not parsed again
  // The key is the index alone, so a changed list of files needs forget(), or rows of the old text
  // are shown.
  memo.forget();
  EXPECT_EQ(memo.rows(0, file).size(), 2u);
  EXPECT_EQ(memo.rows(1, DiffFile{.text = ""}).size(), 0u);
}

TEST(HistoryStepping, BothWaysAndAtTheEnds) {
  struct Case {
    std::optional<uint64_t> from;
    size_t size;
    bool older;
    bool leaving_branch;
    // The outer layer says whether a step is possible, the inner one whether it lands on a commit
    // or the working tree. `tree` as a value is therefore a step to the working tree, while
    // std::nullopt is no step.
    std::optional<std::optional<uint64_t>> to;  // outer none: no step
  };
  const std::optional<uint64_t> tree;  // the working tree
  // Index 0 is the newest commit, so going older counts up: from the tree to 0, from 0 to 1, and
  // from 2 of 3 nowhere. Leaving a branch lands on the newest commit or, when going newer or with
  // no commits loaded, on the tree.
  const Case cases[] = {
      {tree, 3, true, false, std::optional<uint64_t>(0)},
      {tree, 3, false, false, std::nullopt},
      {tree, 0, true, false, std::nullopt},
      {0, 3, true, false, std::optional<uint64_t>(1)},
      {2, 3, true, false, std::nullopt},  // oldest loaded commit
      {2, 3, false, false, std::optional<uint64_t>(1)},
      {0, 3, false, false, tree},  // newest commit back to the working tree
      {tree, 3, true, true, std::optional<uint64_t>(0)},
      {tree, 0, true, true, tree},
      {tree, 3, false, true, tree},
  };
  for (const Case& c : cases) {
    // The working tree has no index and prints as 99.
    SCOPED_TRACE(::testing::Message() << c.from.value_or(99) << " " << c.size << " " << c.older << c.leaving_branch);
    std::optional<HistoryStep> step = step_history(c.from, c.size, c.older, c.leaving_branch);
    ASSERT_EQ(step.has_value(), c.to.has_value());
    if (step) {
      EXPECT_EQ(step->selection, *c.to);
    }
  }
}

}  // namespace
}  // namespace vyr
