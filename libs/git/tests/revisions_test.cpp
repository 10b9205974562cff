/*
 * Drives diff_revisions against real temporary repositories: each test commits a base, changes the
 * work tree, commits again and passes the two commit ids it got back. The result converts to false
 * on failure and then carries an error text; otherwise it is a list of files with path, status,
 * line counts and a diff text that starts below git's file header. Two optional trailing arguments
 * change the call: a flag pointer turns on the size limits, and a stop token can end it early.
 * List sizes are asserted before entries are indexed, since the checks rely on the order of the
 * files.
 */
#include "git/revisions.hpp"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.hpp"
#include "git/tests/git_repo.hpp"

namespace vyr {
namespace {

using std::string_literals::operator""s;
using testing::GitRepo;
using testing::numbered_lines;

TEST(DiffRevisions, ListsFilesInNameStatusOrderWithCountsAndBodies) {
  GitRepo repo;
  repo.write("keep.txt", numbered_lines(20, "keep"));
  repo.write("old_name.txt", numbered_lines(30, "moved"));
  repo.write("gone.txt", "bye\n");
  // The s suffix keeps all three bytes; a plain literal would end at the zero. That zero byte is
  // also what makes git treat the file as binary, so its counts are expected as 0 and 0.
  repo.write("image.bin", "\x01\x00\x02"s);
  const std::string from = repo.commit("base");
  repo.write("keep.txt", numbered_lines(19, "keep") + "changed\n");
  repo.git({"mv", "old_name.txt", "new_name.txt"});
  repo.write("new_name.txt", numbered_lines(30, "moved") + "one more\n");
  std::filesystem::remove(repo / "gone.txt");
  repo.write("image.bin", "\x01\x00\x03"s);
  repo.write("added.txt", "hello\n");
  const std::string to = repo.commit("change");

  auto files = diff_revisions(repo.path(), from, to);
  ASSERT_TRUE(files) << files.error();
  struct Expected {
    std::string path;
    FileStatus status;
    uint32_t added;
    uint32_t removed;
    bool binary;
    // Just the beginning is compared, because git may put a nearby line of the file after the
    // second @@ of a hunk header.
    std::string text_start;
  };
  const std::vector<Expected> expected = {
      {"added.txt", FileStatus::Added, 1, 0, false, "@@ -0,0 +1 @@\n+hello\n"},
      {"gone.txt", FileStatus::Deleted, 0, 1, false, "@@ -1 +0,0 @@\n-bye\n"},
      {"image.bin", FileStatus::Modified, 0, 0, true, "Binary files a/image.bin and b/image.bin differ"},
      {"keep.txt", FileStatus::Modified, 1, 1, false, "@@ -17,4 +17,4 @@"},
      {"new_name.txt", FileStatus::Renamed, 1, 0, false, "@@ -28,3 +28,4 @@"},
  };
  ASSERT_EQ(files->size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const DiffFile& file = (*files)[i];
    EXPECT_EQ(file.path, expected[i].path);
    EXPECT_EQ(file.status, expected[i].status) << file.path;
    EXPECT_EQ(file.added, expected[i].added) << file.path;
    EXPECT_EQ(file.removed, expected[i].removed) << file.path;
    EXPECT_EQ(file.binary, expected[i].binary) << file.path;
    EXPECT_TRUE(file.text.starts_with(expected[i].text_start)) << file.path << ":\n" << file.text;
  }
}

TEST(DiffRevisions, AWorkspaceInASubFolderGetsTheDiffTextsToo) {
  GitRepo repo;
  repo.write("sub/a.txt", "one\n");
  repo.write("top.txt", "top\n");
  const std::string from = repo.commit("base");
  repo.write("sub/a.txt", "two\n");
  repo.write("top.txt", "top 2\n");
  const std::string to = repo.commit("change");
  // The call starts in sub, yet paths count from the top of the repository and top.txt, outside
  // that folder, is listed with its text as well.
  auto files = diff_revisions(repo / "sub", from, to);
  ASSERT_TRUE(files) << files.error();
  ASSERT_EQ(files->size(), 2u);
  EXPECT_EQ((*files)[0].path, "sub/a.txt");
  EXPECT_EQ((*files)[0].text, "@@ -1 +1 @@\n-one\n+two\n");
  EXPECT_EQ((*files)[1].text, "@@ -1 +1 @@\n-top\n+top 2\n");
}

// Paths are bytes from git to the file system: a repository folder whose name ends in white space
// or is not UTF-8, and a file name that is not UTF-8, still give the file's diff.
TEST(DiffRevisions, FolderAndFileNamesAreTakenAsTheirBytes) {
  for (const std::string folder : {"ends in a space ", "caf\xe9"}) {
    SCOPED_TRACE(folder);
    testing::TempDir parent;
    GitRepo repo;
    // The escape ends at "v" because that is no hex digit; a letter from a to f there would be
    // read as part of it.
    const std::string name = "na\xefve.txt";
    repo.write(name, "one\n");
    const std::string from = repo.commit("base");
    repo.write(name, "two\n");
    const std::string to = repo.commit("change");
    const std::filesystem::path moved = parent / folder;
    std::filesystem::rename(repo.path(), moved);
    auto files = diff_revisions(moved, from, to);
    // Moved back before the assertions, since a failing ASSERT leaves the test at once and the
    // folder would then no longer be where repo has its path.
    std::filesystem::rename(moved, repo.path());
    ASSERT_TRUE(files) << files.error();
    ASSERT_EQ(files->size(), 1u);
    EXPECT_EQ((*files)[0].path, name);
    EXPECT_EQ((*files)[0].added, 1u);
    EXPECT_EQ((*files)[0].text, "@@ -1 +1 @@\n-one\n+two\n");
  }
}

TEST(DiffRevisions, TheTruncationFlagHoldsEachTextAndTheWholeCallToTheirLimits) {
  GitRepo repo;
  repo.write("small.txt", "a\n");
  const std::string from = repo.commit("base");
  // Nine files whose diffs each pass the per-file limit: eight fill the budget, the ninth is left out.
  for (int i = 1; i <= 9; ++i) repo.write("f" + std::to_string(i) + ".txt", std::string(100000, 'x') + "\n");
  const std::string to = repo.commit("big");

  bool truncated = false;
  // Passing the flag's address is what asks for the limits; the call further down leaves it out
  // and gets the ninth text whole.
  auto files = diff_revisions(repo.path(), from, to, &truncated);
  ASSERT_TRUE(files) << files.error();
  ASSERT_EQ(files->size(), 9u);
  EXPECT_TRUE(truncated);
  for (size_t i = 0; i < 8; ++i) EXPECT_GT((*files)[i].text.size(), 65000u) << i;
  EXPECT_LE((*files)[0].text.size(), kDiffFileReadLimit);
  // A file beyond the budget keeps its place in the list and loses only its text, so callers can't
  // take an empty text to mean no change.
  EXPECT_EQ((*files)[8].text, "");
  EXPECT_EQ((*files)[8].added, 1u);  // counts come from numstat whatever the text keeps

  auto whole = diff_revisions(repo.path(), from, to);
  ASSERT_TRUE(whole);
  // The whole text is the hunk header, a plus sign, the 100000 characters and a newline, so it
  // must exceed 100000 bytes.
  EXPECT_GT((*whole)[8].text.size(), 100000u);
}

// All texts come from one diff of every file: each must be what git gives for its file alone,
// whatever the file holds or the configuration says about how diffs look.
TEST(DiffRevisions, EachTextIsGitsDiffOfThatFileAlone) {
  GitRepo repo;
  GitRepo module;
  module.write("m.txt", "m\n");
  module.commit("m1");
  repo.write("edited.txt", numbered_lines(40, "edited"));
  repo.write("old_name.txt", numbered_lines(30, "moved"));
  repo.write("mode.sh", "echo\n");
  repo.write("gone.txt", "bye\n");
  repo.write("image.bin", "\x01\x00\x02"s);
  // Git refuses to clone a submodule from a local path by default, so the setting is needed for
  // this one command. The module already has a commit for the submodule to point at.
  repo.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", module.path().string(), "mod"});
  const std::string from = repo.commit("base");
  // These lines imitate diff syntax: once added, "++ not a header" appears as "+++ not a header",
  // just like a file header. Splitting the combined diff by looks alone would cut this file's text
  // in the wrong place. The 200 counts bytes, not lines.
  repo.write("edited.txt", numbered_lines(10, "edited") + "diff --git a/x b/x\n-- a comment\n++ not a header\n" +
                               numbered_lines(40, "edited").substr(200));
  repo.git({"mv", "old_name.txt", "new_name.txt"});
  repo.write("new_name.txt", numbered_lines(30, "moved") + "one more\n");
  // Only the mode changes and no line does, yet the last loop still expects a text for this file.
  std::filesystem::permissions(repo / "mode.sh", std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  std::filesystem::remove(repo / "gone.txt");
  repo.write("image.bin", "\x01\x00\x03"s);
  repo.write("added.txt", "diff --git a/added.txt b/added.txt\n");
  repo.write("mod/m.txt", "m2\n");
  // The commit inside the module moves its HEAD; the add in the outer repository then records the
  // new commit id as the change to "mod".
  repo.git({"-C", "mod", "commit", "-q", "-am", "m2"});
  repo.git({"add", "-A"});
  // With this setting git would describe the submodule change as a list of commits; the reference
  // command below asks for the short form explicitly, and the texts must match that.
  repo.git({"config", "diff.submodule", "log"});
  repo.git({"config", "diff.mnemonicPrefix", "true"});
  const std::string to = repo.commit("change");

  auto files = diff_revisions(repo.path(), from, to);
  ASSERT_TRUE(files) << files.error();
  std::vector<std::string> paths;
  for (const DiffFile& file : *files) paths.push_back(file.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"added.txt", "edited.txt", "gone.txt", "image.bin", "mod", "mode.sh",
                                             "new_name.txt"}));
  for (const DiffFile& file : *files) {
    std::vector<std::string> args{"diff", "--submodule=short", "-M", from, to, "--", file.path};
    // Limited to the new path alone, git would see an added file. The old path has to be among the
    // arguments for -M to pair the two.
    if (file.path == "new_name.txt") args.push_back("old_name.txt");
    EXPECT_EQ(file.text, diff_body(repo.git(args))) << file.path;
    EXPECT_FALSE(file.text.empty()) << file.path;
  }
}

TEST(DiffRevisions, AStopRequestEndsItWithAnEmptyError) {
  GitRepo repo;
  repo.write("a.txt", "a\n");
  const std::string from = repo.commit("base");
  repo.write("a.txt", "b\n");
  const std::string to = repo.commit("change");
  std::stop_source stop;
  // The stop is requested before the call, so the outcome doesn't depend on timing. The empty
  // error sets a stop apart from a failure that has a message.
  stop.request_stop();
  auto files = diff_revisions(repo.path(), from, to, nullptr, stop.get_token());
  ASSERT_FALSE(files);
  EXPECT_EQ(files.error(), "");
}

}  // namespace
}  // namespace vyr
