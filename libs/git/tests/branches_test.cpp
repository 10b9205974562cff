/*
 * Checks the branch list, the ahead and behind counts and switching, using git itself to set up
 * the repositories and to verify the outcome. BranchRepos gives the listing and switching tests
 * one layout of local and remote branches, and its commit dates decide the expected order. Counts
 * are taken against HEAD, so the branch checked out when a test asks is part of the expected
 * result. The switching tests get their Branch values from list_branches and then ask git which
 * branch is current.
 */
#include "git/branches.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "base/testing/temp_dir.hpp"
#include "git/branch_switch.hpp"
#include "git/tests/git_repo.hpp"

namespace vyr {
namespace {

using testing::GitRepo;

// git ends its output with a line break, which would spoil a comparison with a plain name.
std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// main with two commits; "feature" two commits ahead and one behind; "old" at the first commit;
// an origin with "main" and "topic" fetched, its HEAD ref set.
struct BranchRepos {
  GitRepo origin;
  GitRepo repo;

  BranchRepos() {
    origin.write("o.txt", "origin\n");
    origin.commit("origin first", "2024-01-01T10:00:00+0000");
    origin.git({"switch", "-q", "-c", "topic"});
    origin.write("t.txt", "topic\n");
    origin.commit("topic work", "2024-01-02T10:00:00+0000");
    origin.git({"switch", "-q", "main"});

    repo.write("a.txt", "one\n");
    repo.commit("first", "2024-02-01T10:00:00+0000");
    repo.git({"branch", "old"});
    repo.git({"switch", "-q", "-c", "feature"});
    repo.write("f.txt", "feature\n");
    repo.commit("feature 1", "2024-02-02T10:00:00+0000");
    repo.write("f.txt", "feature 2\n");
    repo.commit("feature 2", "2024-02-05T10:00:00+0000");
    repo.git({"switch", "-q", "main"});
    repo.write("a.txt", "two\n");
    repo.commit("second", "2024-02-03T10:00:00+0000");
    repo.git({"remote", "add", "origin", origin.path().string()});
    repo.git({"fetch", "-q", "origin"});
    // Adds refs/remotes/origin/HEAD, a pointer to origin/main that must not show up as a branch.
    // It comes after the fetch because set-head needs origin/main to exist.
    repo.git({"remote", "set-head", "origin", "main"});
  }
};

std::vector<std::string> names(const std::vector<Branch>& branches) {
  std::vector<std::string> out;
  for (const Branch& branch : branches) out.push_back(branch.name);
  return out;
}

TEST(ListBranches, LocalFirstCurrentFirstThenNewestFirstWithoutTheRemoteHead) {
  BranchRepos repos;
  auto branches = list_branches(repos.repo.path());
  ASSERT_TRUE(branches) << branches.error();
  // feature (5 February) is newer than main (3 February), yet main leads as the current branch.
  // The remote branches follow the local ones, topic's 2 January ahead of main's 1 January.
  EXPECT_EQ(names(*branches), (std::vector<std::string>{"main", "feature", "old", "origin/topic", "origin/main"}));
  EXPECT_TRUE((*branches)[0].current);
  EXPECT_FALSE((*branches)[1].current);
  EXPECT_EQ((*branches)[1].subject, "feature 2");
  EXPECT_TRUE((*branches)[3].remote);
  EXPECT_EQ(full_branch_ref((*branches)[3]), "refs/remotes/origin/topic");
  EXPECT_EQ(full_branch_ref((*branches)[1]), "refs/heads/feature");
}

TEST(ListBranches, OutsideARepositoryGivesGitsMessage) {
  testing::TempDir plain;
  // Stops git from searching the folders above the temporary one, where it might find a
  // repository.
  testing::ScopedEnv isolated({{"GIT_CEILING_DIRECTORIES", plain.path().parent_path().string()}});
  auto branches = list_branches(plain.path());
  ASSERT_FALSE(branches);
  EXPECT_NE(branches.error().find("not a git repository"), std::string::npos) << branches.error();
}

TEST(BranchCounts, AheadAndBehindHeadAndFailingRefsLeftOut) {
  BranchRepos repos;
  const std::filesystem::path& root = repos.repo.path();
  EXPECT_EQ(branch_ahead_behind(root, "refs/heads/feature"), (AheadBehind{.ahead = 2, .behind = 1}));
  EXPECT_EQ(branch_ahead_behind(root, "refs/heads/old"), (AheadBehind{.ahead = 0, .behind = 1}));
  EXPECT_EQ(branch_ahead_behind(root, "refs/heads/main"), (AheadBehind{}));
  EXPECT_EQ(branch_ahead_behind(root, "refs/heads/missing"), std::nullopt);

  auto counts = branch_counts(root, {"refs/heads/feature", "refs/heads/missing", "refs/remotes/origin/topic"});
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0].full_ref, "refs/heads/feature");
  EXPECT_EQ(counts[1].full_ref, "refs/remotes/origin/topic");
  // With no common commit each side counts whole: topic's two commits against main's two.
  EXPECT_EQ(counts[1].counts, (AheadBehind{.ahead = 2, .behind = 2}));  // unrelated histories

  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_TRUE(branch_counts(root, {"refs/heads/feature"}, stopped.get_token()).empty());
}

// Counted in process, the numbers must be git's own: merges both ways, criss-cross merges, commit
// dates older than their parents' and an unrelated root.
TEST(BranchCounts, EqualGitsLeftRightCounts) {
  GitRepo repo;
  int step = 0;
  // Each branch writes just its own file, so the merges do not conflict, and the growing number
  // makes every such commit a real change.
  auto commit_on = [&](const std::string& branch, const std::string& date = "2024-03-01T10:00:00+0000") {
    repo.git({"switch", "-q", branch});
    repo.write(branch + ".txt", std::to_string(++step) + "\n");
    repo.commit(branch + " " + std::to_string(step), date);
  };
  auto merge = [&](const std::string& into, const std::string& from) {
    repo.git({"switch", "-q", into});
    // --no-ff makes a merge commit even where git could simply move the branch forward.
    repo.git({"merge", "-q", "--no-edit", "--no-ff", from});
  };
  repo.write("base.txt", "base\n");
  repo.commit("base");
  for (const char* name : {"a", "b", "c", "d", "skew"}) repo.git({"branch", name});
  for (int i = 0; i < 3; ++i) commit_on("a");
  commit_on("b");
  merge("b", "a");
  commit_on("b");
  commit_on("c");
  commit_on("d");
  // Keeps c's tip from before the merge. c then takes in d, and d takes in that old tip rather
  // than the new c, which leaves them with two best common ancestors instead of one.
  repo.git({"branch", "c0", "c"});
  merge("c", "d");
  merge("d", "c0");
  commit_on("c");
  for (int i = 0; i < 4; ++i) commit_on("skew", "2001-01-0" + std::to_string(i + 1) + "T10:00:00+0000");
  repo.git({"switch", "-q", "--orphan", "lonely"});
  repo.write("lonely.txt", "alone\n");
  repo.commit("lonely");
  commit_on("main");
  merge("main", "a~1");
  // Dated 2000 but built on a commit of 2024, so a walk that trusts dates to tell ancestors from
  // descendants would go wrong here.
  commit_on("main", "2000-06-01T10:00:00+0000");
  merge("main", "d");

  for (const char* name : {"a", "b", "c", "c0", "d", "skew", "lonely", "main"}) {
    const std::string ref = std::string("refs/heads/") + name;
    std::istringstream git_counts(repo.git({"rev-list", "--left-right", "--count", "HEAD..." + ref}));
    AheadBehind expected;
    // In HEAD...ref the left count is the commits found on HEAD alone, so behind is read first.
    git_counts >> expected.behind >> expected.ahead;
    EXPECT_EQ(branch_ahead_behind(repo.path(), ref), expected) << name;
  }
}

std::string current_branch(const GitRepo& repo) { return trimmed(repo.git({"branch", "--show-current"})); }

Branch find_branch(const GitRepo& repo, const std::string& name) {
  auto branches = list_branches(repo.path());
  EXPECT_TRUE(branches);
  for (const Branch& branch : *branches) {
    if (branch.name == name) return branch;
  }
  // ASSERT macros need a function that returns void, so a missing branch is recorded as a failure
  // and an empty Branch returned.
  ADD_FAILURE() << "no branch " << name;
  return {};
}

TEST(SwitchBranch, LocalBranchAndTheCurrentOne) {
  BranchRepos repos;
  EXPECT_EQ(switch_branch(repos.repo.path(), find_branch(repos.repo, "main"), {}), SwitchOutcome::AlreadyCurrent);
  EXPECT_EQ(switch_branch(repos.repo.path(), find_branch(repos.repo, "feature"), {}), SwitchOutcome::Switched);
  EXPECT_EQ(current_branch(repos.repo), "feature");
}

TEST(SwitchBranch, ARemoteBranchCreatesItsTrackingBranchOrUsesTheLocalOne) {
  BranchRepos repos;
  ASSERT_EQ(switch_branch(repos.repo.path(), find_branch(repos.repo, "origin/topic"), {}), SwitchOutcome::Switched);
  EXPECT_EQ(current_branch(repos.repo), "topic");
  EXPECT_EQ(trimmed(repos.repo.git({"rev-parse", "--abbrev-ref", "topic@{u}"})), "origin/topic");

  repos.repo.git({"switch", "-q", "main"});
  const std::string before = repos.repo.git({"rev-parse", "topic"});
  // topic now exists locally, so the switch has to use it: creating it again would fail, and its
  // commit must stay as it was.
  ASSERT_EQ(switch_branch(repos.repo.path(), find_branch(repos.repo, "origin/topic"), {}), SwitchOutcome::Switched);
  EXPECT_EQ(current_branch(repos.repo), "topic");
  EXPECT_EQ(repos.repo.git({"rev-parse", "topic"}), before);
}

TEST(SwitchBranch, RefusedWithUnsavedBuffersStaleFilesOrByGit) {
  BranchRepos repos;
  const std::filesystem::path& root = repos.repo.path();
  const Branch feature = find_branch(repos.repo, "feature");
  const Branch old = find_branch(repos.repo, "old");

  auto unsaved = switch_branch(root, feature, {.any_unsaved = true});
  ASSERT_FALSE(unsaved);
  EXPECT_EQ(unsaved.error(), kSaveBeforeSwitch);

  // feature brings f.txt; a clean tab of f.txt that missed a change on disk would lose it. old
  // leaves f.txt alone.
  auto stale = switch_branch(root, feature, {.stale_paths = {"f.txt"}});
  ASSERT_FALSE(stale);
  EXPECT_NE(stale.error().find("f.txt"), std::string::npos);
  EXPECT_EQ(current_branch(repos.repo), "main");
  EXPECT_EQ(switch_branch(root, old, {.stale_paths = {"f.txt"}}), SwitchOutcome::Switched);
  repos.repo.git({"switch", "-q", "main"});

  repos.repo.write("a.txt", "uncommitted\n");
  // No buffer is unsaved or stale in this call, so the refusal is git's own: a.txt differs between
  // main and old and has an uncommitted edit.
  auto refused = switch_branch(root, old, {});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("would be overwritten by checkout"), std::string::npos) << refused.error();
  EXPECT_EQ(current_branch(repos.repo), "main");

  // A remote branch is named with its remote and a slash, and without them it is rejected. a.txt
  // is still edited at this point, so the message shows that the name is refused before git's own
  // check of local edits.
  Branch bad = find_branch(repos.repo, "origin/topic");
  bad.name = "topic";
  EXPECT_EQ(switch_branch(root, bad, {}).error(), "Invalid remote branch");
}

}  // namespace
}  // namespace vyr
