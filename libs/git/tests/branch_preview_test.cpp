/*
 * Checks the preview of what switching to a branch would bring: its commits, changed files,
 * conflicts with local edits and diff texts. Most tests start from PreviewRepo, with HEAD on main
 * and feature forked off before main's last commit, and pass a full ref name and a cache to
 * build_branch_preview. The expected counts follow from the commits of that fixture, so one added
 * there changes ahead, behind or the totals.
 */
#include "git/branch_preview.hpp"

#include <gtest/gtest.h>

#include "git/revisions.hpp"
#include "git/tests/git_repo.hpp"

namespace vyr {
namespace {

using std::string_literals::operator""s;
using testing::GitRepo;
using testing::numbered_lines;

// The result points into `preview` and lasts no longer than its list of files; it is null when the
// path is not listed.
const DiffFile* find_file(const BranchPreview& preview, const std::string& path) {
  for (const DiffFile& file : preview.files) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

// main, then "feature" from it: 55 commits that modify, rename, add and make binary files.
struct PreviewRepo {
  GitRepo repo;
  std::string base;

  PreviewRepo() {
    repo.write("shared.txt", numbered_lines(10, "shared"));
    repo.write("old_name.txt", numbered_lines(30, "moved"));
    repo.write("quiet.txt", "quiet\n");
    base = repo.commit("base");
    repo.git({"switch", "-q", "-c", "feature"});
    repo.write("shared.txt", numbered_lines(9, "shared") + "feature end\n");
    repo.git({"mv", "old_name.txt", "new_name.txt"});
    // The s suffix keeps the whole literal: as a plain C string it would end at the zero byte,
    // leaving one byte that git would not take for binary.
    repo.write("image.bin", "\x01\x00\x02"s);
    repo.write("added.txt", "new\n");
    repo.commit("feature change");
    for (int i = 0; i < 54; ++i) repo.commit("step " + std::to_string(i));
    repo.git({"switch", "-q", "main"});
    repo.write("main.txt", "main only\n");
    repo.commit("main moves on");
  }
};

TEST(BranchPreview, CommitsFilesAndConflictsWithLocalEdits) {
  PreviewRepo fixture;
  GitRepo& repo = fixture.repo;
  repo.write("shared.txt", "uncommitted\n");  // modified here, changed by the branch
  repo.write("added.txt", "untracked\n");     // untracked here, added by the branch
  repo.write("quiet.txt", "edited\n");        // the branch leaves it alone

  auto preview = build_branch_preview(repo.path(), "refs/heads/feature", {});
  ASSERT_TRUE(preview) << preview.error();
  const BranchPreview& p = **preview;
  EXPECT_FALSE(p.is_current);
  // feature alone has one commit of changes and 54 without any; main has one commit that feature
  // lacks.
  EXPECT_EQ(p.ahead, 55u);
  EXPECT_EQ(p.behind, 1u);
  EXPECT_EQ(p.commit_total, 55u);
  // The list is cut at the limit, while commit_total keeps the full 55.
  ASSERT_EQ(p.commits.size(), kPreviewCommitLimit);
  EXPECT_EQ(p.commits.front().subject, "step 53");
  EXPECT_EQ(p.commits.front().author, "Ann Lee");
  EXPECT_EQ(p.commits.front().short_id.size(), 7u);
  EXPECT_EQ(p.tip_author, "Ann Lee");
  EXPECT_NE(p.tip_age.find("ago"), std::string::npos) << p.tip_age;
  // A conflict is a path both edited here and changed by the switch. quiet.txt is only edited and
  // main.txt only changed, so neither appears.
  EXPECT_EQ(p.conflicts, (std::vector<std::string>{"added.txt", "shared.txt"}));
  // HEAD to tip, main's own file included: what a switch rewrites.
  EXPECT_EQ(p.changed_paths, (std::vector<std::string>{"added.txt", "image.bin", "main.txt", "new_name.txt",
                                                       "old_name.txt", "shared.txt"}));
  EXPECT_FALSE(p.upstream);
  EXPECT_FALSE(p.message);
  EXPECT_FALSE(p.truncated);
  EXPECT_EQ(p.target_id, repo.git({"rev-parse", "feature"}).substr(0, 40));

  ASSERT_EQ(p.files.size(), 4u);  // merge base to tip: main's own commit is not there
  const DiffFile* renamed = find_file(p, "new_name.txt");
  ASSERT_NE(renamed, nullptr);
  // A rename is listed here even though no line changed, whereas commit_diff leaves such a file
  // out.
  EXPECT_EQ(renamed->status, FileStatus::Renamed);
  const DiffFile* binary = find_file(p, "image.bin");
  ASSERT_NE(binary, nullptr);
  EXPECT_TRUE(binary->binary);
  const DiffFile* shared = find_file(p, "shared.txt");
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->added, 1u);
  EXPECT_EQ(shared->removed, 1u);
  EXPECT_TRUE(shared->text.starts_with("@@ -7,4 +7,4 @@")) << shared->text;
}

TEST(BranchPreview, TheCurrentBranchHasNoCommitsOrFiles) {
  PreviewRepo fixture;
  auto preview = build_branch_preview(fixture.repo.path(), "refs/heads/main", {});
  ASSERT_TRUE(preview) << preview.error();
  EXPECT_TRUE((*preview)->is_current);
  EXPECT_EQ((*preview)->ahead, 0u);
  EXPECT_TRUE((*preview)->commits.empty());
  EXPECT_TRUE((*preview)->files.empty());
}

TEST(BranchPreview, ReusesTheCachedPreviewUntilHeadOrTheBranchMoves) {
  PreviewRepo fixture;
  GitRepo& repo = fixture.repo;
  auto first = build_branch_preview(repo.path(), "refs/heads/feature", {});
  ASSERT_TRUE(first);
  BranchPreviewCache cache{{"refs/heads/feature", *first}};
  auto again = build_branch_preview(repo.path(), "refs/heads/feature", cache);
  ASSERT_TRUE(again);
  // The same pointer means that the cached preview was handed back, not an equal one built again.
  EXPECT_EQ(again->get(), first->get());

  repo.write("main.txt", "main moves again\n");
  repo.commit("main again");
  // The cache still holds the old preview; HEAD's move alone makes it stale, as feature stays
  // where it was.
  auto moved = build_branch_preview(repo.path(), "refs/heads/feature", cache);
  ASSERT_TRUE(moved);
  EXPECT_NE(moved->get(), first->get());
  EXPECT_EQ((*moved)->behind, 2u);
}

TEST(BranchPreview, UnrelatedHistoriesBadRefsAndAStopRequest) {
  PreviewRepo fixture;
  GitRepo& repo = fixture.repo;
  repo.git({"switch", "-q", "--orphan", "lonely"});
  repo.write("lonely.txt", "alone\n");
  repo.commit("lonely root");
  repo.git({"switch", "-q", "-f", "main"});

  auto unrelated = build_branch_preview(repo.path(), "refs/heads/lonely", {});
  ASSERT_TRUE(unrelated) << unrelated.error();
  // Unrelated histories are no failure: the preview comes back with a message in place of files
  // and still lists the branch's commits.
  EXPECT_EQ((*unrelated)->message, kNoMergeBase);
  EXPECT_TRUE((*unrelated)->files.empty());
  EXPECT_EQ((*unrelated)->commits.size(), 1u);

  EXPECT_EQ(build_branch_preview(repo.path(), "-x", {}).error(), "invalid branch ref");
  auto missing = build_branch_preview(repo.path(), "refs/heads/missing", {});
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().empty());

  std::stop_source stopped;
  stopped.request_stop();
  // A stop requested before the call gives an error, not a half-filled preview.
  EXPECT_FALSE(build_branch_preview(repo.path(), "refs/heads/feature", {}, stopped.get_token()));
}

TEST(BranchPreview, DiffTextsAreCutPerFileAndForTheWholePreview) {
  GitRepo repo;
  repo.write("seed.txt", "seed\n");
  repo.commit("seed");
  repo.git({"switch", "-q", "-c", "big"});
  // Each file's diff is about 100 kB: ten of them pass the whole preview's budget.
  for (int i = 0; i < 10; ++i) repo.write("big" + std::to_string(i) + ".txt", numbered_lines(5000, "big"));
  repo.commit("big files");
  repo.git({"switch", "-q", "main"});

  auto preview = build_branch_preview(repo.path(), "refs/heads/big", {});
  ASSERT_TRUE(preview) << preview.error();
  const BranchPreview& p = **preview;
  EXPECT_TRUE(p.truncated);
  ASSERT_EQ(p.files.size(), 10u);
  size_t total = 0;
  for (const DiffFile& file : p.files) {
    EXPECT_LE(file.text.size(), kDiffFileReadLimit);
    total += file.text.size();
  }
  // The first file's text is cut just under the per-file limit; the last file finds the shared
  // budget spent and has no text at all.
  EXPECT_GT(p.files[0].text.size(), kDiffFileReadLimit - 1000);
  EXPECT_EQ(p.files[0].added, 5000u);  // counts stay whole
  EXPECT_LE(total, kDiffTextBudget);
  EXPECT_TRUE(p.files[9].text.empty());
}

}  // namespace
}  // namespace vyr
