/*
 * Checks how git is started and what comes back from the three runners, git_output, run_git and
 * run_git_direct, and from the functions that report their failures. Some tests put a script named
 * git first in PATH to see the exact arguments and environment; others use real repositories to
 * check bytes, errors and commit ids. ScopedEnv sets the variables the runners inherit, so it is
 * created only after the setup that needs the ordinary environment.
 */
#include "git/runner.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "base/testing/run_process.hpp"
#include "base/testing/temp_dir.hpp"
#include "git/revisions.hpp"
#include "git/tests/git_repo.hpp"

namespace vyr {
namespace {

using testing::GitRepo;
using testing::ScopedEnv;
using testing::TempDir;

// A stand-in `git` that writes its working folder, its arguments and the repository overrides
// it sees, one a line, and appends each call to calls.log.
std::filesystem::path fake_git(const TempDir& dir) {
  // printf repeats its format for each argument, which gives one a line. "${GIT_DIR-unset}"
  // without a colon prints "unset" only for a missing variable; one set to nothing would print as
  // empty.
  auto script = dir.write("bin/git",
                          "#!/bin/sh\n"
                          "echo call >> \"$(dirname \"$0\")/calls.log\"\n"
                          "pwd\n"
                          "printf '%s\\n' \"$@\"\n"
                          "echo \"${GIT_DIR-unset} ${GIT_WORK_TREE-unset} ${GIT_INDEX_FILE-unset}\"\n");
  ::chmod(script.c_str(), 0755);
  return dir / "bin";
}

// The given folder comes first so its git is found before the real one; the rest stays because the
// script itself calls dirname.
std::string path_with(const std::filesystem::path& bin) { return bin.string() + ":" + std::getenv("PATH"); }

TEST(GitRunner, RunsInTheFolderWithOptionalLocksOffAndWithoutRepositoryOverrides) {
  TempDir dir;
  auto bin = fake_git(dir);
  ScopedEnv env(
      {{"PATH", path_with(bin)}, {"GIT_DIR", "/elsewhere"}, {"GIT_WORK_TREE", "/w"}, {"GIT_INDEX_FILE", "/i"}});
  // The script prints its working folder with links resolved, so a temporary folder reached
  // through a link would not match without this.
  const std::string folder = std::filesystem::canonical(bin).string();
  EXPECT_EQ(git_output(bin, {"log", "a b", "--"}).value_or("?"),
            folder + "\n--no-optional-locks\n-c\ncore.fsmonitor=false\nlog\na b\n--\nunset unset unset\n");
  // Same call shape as git_output, but the final newline is trimmed.
  EXPECT_EQ(run_git(bin, {"status"}).value_or("?"), folder + "\n--no-optional-locks\n-c\ncore.fsmonitor=false\nstatus\nunset unset unset");
  auto direct = run_git_direct(bin, {"switch", "--", "x"});
  ASSERT_TRUE(direct);
  // The direct runner adds no options of its own, yet still drops the three overrides.
  EXPECT_EQ(direct->stdout_text, folder + "\nswitch\n--\nx\nunset unset unset\n");
}

TEST(GitRunner, KeepsOutputBytesAndReportsGitsTrimmedErrorText) {
  GitRepo repo;
  repo.write("bytes.txt", "  \xff caf\xc3\xa9\n\n");
  repo.commit("bytes");
  EXPECT_EQ(git_output(repo.path(), {"show", "HEAD:bytes.txt"}).value_or("?"), "  \xff caf\xc3\xa9\n\n");
  // run_git trims both ends and replaces the invalid byte ff with U+FFFD, while the valid two-byte
  // é stays.
  EXPECT_EQ(run_git(repo.path(), {"show", "HEAD:bytes.txt"}).value_or("?"), "\xef\xbf\xbd caf\xc3\xa9");
  auto failed = run_git(repo.path(), {"rev-parse", "--verify", "nope"});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "fatal: Needed a single revision");
}

TEST(GitRunner, EveryRunnerFailsWithTheSystemsTextWhenGitIsMissing) {
  TempDir dir;
  // Nothing creates this folder, so the search for git fails with the system's "no such file"
  // error.
  ScopedEnv env({{"PATH", (dir / "empty").string()}});
  EXPECT_EQ(git_output(dir.path(), {"status"}).error(), "No such file or directory");
  EXPECT_EQ(run_git(dir.path(), {"status"}).error(), "No such file or directory");
  EXPECT_EQ(run_git_direct(dir.path(), {"status"}).error(), "No such file or directory");
  EXPECT_EQ(resolve_commit(dir.path(), "main").error(), "No such file or directory");
  EXPECT_EQ(diff_revisions(dir.path(), "a", "b").error(), "No such file or directory");
}

TEST(GitRunner, AnInheritedGitDirDoesNotPointGitAtAnotherRepository) {
  GitRepo repo;
  GitRepo other;
  repo.write("a.txt", "a\n");
  const std::string ours = repo.commit("ours");
  other.write("b.txt", "b\n");
  other.commit("theirs");
  ScopedEnv env({{"GIT_DIR", (other / ".git").string()},
                 {"GIT_WORK_TREE", other.path().string()},
                 {"GIT_INDEX_FILE", (other / ".git/index").string()}});
  EXPECT_EQ(run_git(repo.path(), {"rev-parse", "HEAD"}).value_or("?"), ours);
  // Checks the index separately: an inherited GIT_INDEX_FILE alone would make this list b.txt.
  EXPECT_EQ(run_git(repo.path(), {"ls-files"}).value_or("?"), "a.txt");
}

TEST(ResolveCommit, GivesHeadAndTargetAndRefusesOptionLikeRefsBeforeRunningGit) {
  GitRepo repo;
  repo.write("a.txt", "a\n");
  const std::string first = repo.commit("first");
  repo.git({"branch", "topic"});
  repo.write("a.txt", "b\n");
  const std::string second = repo.commit("second");
  // The pair is HEAD's commit, then the ref's: topic stayed on the first commit while main moved
  // on.
  EXPECT_EQ(resolve_commit(repo.path(), "topic"), (std::pair{second, first}));
  EXPECT_EQ(resolve_commit(repo.path(), "refs/heads/main"), (std::pair{second, second}));
  EXPECT_FALSE(resolve_commit(repo.path(), "missing").error().empty());

  TempDir dir;
  auto bin = fake_git(dir);
  ScopedEnv env({{"PATH", path_with(bin)}});
  EXPECT_EQ(resolve_commit(repo.path(), "-x").error(), "invalid branch ref");
  // The script logs each call next to itself, so a missing log shows that "-x" was refused before
  // any git ran.
  EXPECT_FALSE(std::filesystem::exists(bin / "calls.log"));
}

}  // namespace
}  // namespace vyr
