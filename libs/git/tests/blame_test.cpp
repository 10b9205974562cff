/*
 * Checks line blame, per-file git info and commit summaries against what git prints or against
 * values worked out by hand. The repository tests build a small history, make the library call and
 * compare the result with a git command's output or a known commit id; the memo, age and date
 * tests need no repository. file_blame and the test that plants an entry share one memo, so an
 * entry put there answers a later lookup of the same blob.
 */
#include "git/blame.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "git/commit_info.hpp"
#include "git/file_git_info.hpp"
#include "git/libgit2.hpp"
#include "git/tests/git_repo.hpp"

namespace vyr {
namespace {

using testing::GitRepo;

// (commit id, line) of every line as `git blame -l -s` prints it: "<id> <line>) <text>".
std::vector<std::pair<std::string, uint64_t>> git_blame_lines(const GitRepo& repo, const std::string& path) {
  // With -n git puts the line's number in the commit that wrote it before its present number, so a
  // row reads "<id> 12 15) text" and the three extractions take the id, 12 and "15)". This holds
  // only while the file keeps its name: git adds a file name column for lines that came from
  // another path.
  std::vector<std::pair<std::string, uint64_t>> lines;
  // Without --root, lines of the first commit would carry a ^ and one digit less of their id, and
  // match no commit id. Naming HEAD keeps uncommitted edits out.
  std::istringstream in(repo.git({"blame", "--root", "-l", "-s", "-n", "HEAD", "--", path}));
  std::string id;
  std::string original;
  std::string number;
  std::string rest;
  while (in >> id >> original >> number && std::getline(in, rest)) {
    lines.emplace_back(id, std::stoull(number.substr(0, number.find(')'))));
  }
  return lines;
}

// A file of 40 lines changed by a dozen commits: lines edited, inserted, deleted and moved.
void make_history(const GitRepo& repo) {
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i) lines.push_back("line " + std::to_string(i));
  auto write = [&] {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    repo.write("src/file.txt", text);
  };
  write();
  repo.commit("start");
  for (int step = 1; step <= 11; ++step) {
    // The index follows the current length, which the inserts and erases move between 40 and 41:
    // step 6 edits index 42 % 40 = 2, step 7 edits 49 % 41 = 8.
    lines[(step * 7) % lines.size()] += " edited in " + std::to_string(step);
    if (step % 3 == 0) lines.insert(lines.begin() + step, "inserted in " + std::to_string(step));
    if (step % 4 == 0) lines.erase(lines.begin() + 20);
    if (step == 8) std::rotate(lines.begin() + 2, lines.begin() + 5, lines.begin() + 12);
    write();
    // The % 9 keeps the day to one digit. It also makes history run backwards in time: step 8 is
    // dated 9 May and its child, step 9, 1 May.
    repo.commit("step " + std::to_string(step), "2024-05-0" + std::to_string(1 + step % 9) + "T10:00:00+0000");
  }
}

TEST(Blame, EqualsGitBlameLineForLineAndBothEnginesAgree) {
  GitRepo repo;
  make_history(repo);
  repo.write("src/file.txt", "unsaved or uncommitted edits do not count\n");
  auto blame = file_blame(repo / "src", repo / "src/file.txt");
  ASSERT_TRUE(blame) << blame.error();
  const auto expected = git_blame_lines(repo, "src/file.txt");
  ASSERT_EQ(blame->size(), expected.size());
  std::set<std::string> commits;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*blame)[i].commit_id, expected[i].first) << "line " << i + 1;
    EXPECT_EQ((*blame)[i].line, expected[i].second);
    EXPECT_EQ((*blame)[i].commit.short_id, expected[i].first.substr(0, 7));
    commits.insert(expected[i].first);
  }
  // Guards the comparison itself: with few distinct commits left in the file, agreement would
  // prove little.
  EXPECT_GE(commits.size(), 10u);

  auto opened = discover_repository(repo.path());
  ASSERT_TRUE(opened);
  auto head = head_commit(opened->get());
  ASSERT_TRUE(head);
  // Each engine is called directly, since file_blame's result does not show which one made it.
  // blame_lines_of turns the ranges into one entry per line, so they compare even where the two
  // engines cut their ranges differently.
  auto by_git = blame_ranges_by_git(repo.path(), "src/file.txt", repo.head());
  auto by_library = blame_ranges_by_library(opened->get(), "src/file.txt", git_commit_id(head->get()));
  ASSERT_TRUE(by_git && by_library);
  auto lines_by_git = blame_lines_of(opened->get(), *by_git);
  auto lines_by_library = blame_lines_of(opened->get(), *by_library);
  ASSERT_TRUE(lines_by_git && lines_by_library);
  ASSERT_EQ(lines_by_git->size(), lines_by_library->size());
  for (size_t i = 0; i < lines_by_git->size(); ++i) {
    EXPECT_EQ((*lines_by_git)[i].commit_id, (*lines_by_library)[i].commit_id) << "line " << i + 1;
  }
}

// An ignore-revs file named by the user's configuration, present or missing, changes nothing:
// every line keeps the commit that last changed it.
TEST(Blame, IgnoresTheConfiguredIgnoreRevsFile) {
  for (const bool present : {false, true}) {
    SCOPED_TRACE(present ? "listed revisions" : "missing file");
    GitRepo repo;
    make_history(repo);
    // Taken before the setting is written, because git blame reads blame.ignoreRevsFile too and
    // would fail on the missing file or pass over the listed commit.
    const auto expected = git_blame_lines(repo, "src/file.txt");
    repo.git({"config", "--global", "blame.ignoreRevsFile", ".revs-to-ignore"});
    // HEAD is the commit listed, and it last edited index 36 (77 % 41), so honouring the file
    // would give that line to another commit.
    if (present) repo.write(".revs-to-ignore", repo.head() + "\n");
    auto blame = blame_file_uncached(repo.path(), repo / "src/file.txt");
    ASSERT_TRUE(blame) << blame.error();
    ASSERT_EQ(blame->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ((*blame)[i].commit_id, expected[i].first) << "line " << i + 1;
  }
}

TEST(Blame, AFileNotInHeadIsAnErrorAndAKnownBlobComesFromTheMemo) {
  GitRepo repo;
  repo.write("a.txt", "a\n");
  repo.commit("first");
  repo.write("new.txt", "n\n");
  EXPECT_FALSE(file_blame(repo.path(), repo / "new.txt"));

  auto opened = discover_repository(repo.path());
  ASSERT_TRUE(opened);
  const std::string blob = repo.git({"rev-parse", "HEAD:a.txt"}).substr(0, 40);
  auto work_tree = work_tree_folder(opened->get());
  ASSERT_TRUE(work_tree);
  // The repository has no commit with this id, so seeing it in the result shows that the memo
  // answered. The key below has to equal the one file_blame forms from work tree folder, path and
  // blob id, or the planted entry is not found.
  BlameLine remembered{.commit_id = std::string(40, 'c'), .commit = {}, .line = 1};
  blame_memo().insert(blame_memo_key(*work_tree, "a.txt", blob), {remembered});
  auto blame = file_blame(repo.path(), repo / "a.txt");
  ASSERT_TRUE(blame);
  ASSERT_EQ(blame->size(), 1u);
  EXPECT_EQ((*blame)[0].commit_id, std::string(40, 'c'));
}

TEST(BlameMemo, DropsTheOldestInsertedKeyPastItsCapacity) {
  BlameMemo memo(2);
  auto lines = [](uint64_t n) { return BlameLines{BlameLine{.commit_id = "x", .commit = {}, .line = n}}; };
  memo.insert("a", lines(1));
  memo.insert("b", lines(2));
  ASSERT_TRUE(memo.find("a"));  // a lookup does not make a key younger
  memo.insert("c", lines(3));
  EXPECT_FALSE(memo.find("a"));
  EXPECT_TRUE(memo.find("b"));
  memo.insert("b", lines(4));  // inserting again makes it the youngest and replaces its value
  memo.insert("d", lines(5));
  // The second insert of b left the order c, b, so d pushes out c; had b kept its first place, b
  // would be the one missing.
  EXPECT_FALSE(memo.find("c"));
  ASSERT_TRUE(memo.find("b"));
  EXPECT_EQ(memo.find("b")->front().line, 4u);
  EXPECT_TRUE(memo.find("d"));
}

// The limit is checked against the request's third value, not the file's real length: 2000 yields
// all 2001 entries and 2001 yields none. An empty list means that no blame was made; a missing
// value, as for new.txt, means that it failed.
TEST(FileGitInfo, BlamesUpTo2000LinesAndMarksANewFileAdded) {
  GitRepo repo;
  std::string text;
  for (int i = 0; i < 2001; ++i) text += std::to_string(i) + "\n";
  repo.write("long.txt", text);
  repo.commit("long");
  FileGitInfo at_limit = file_git_info_job({repo.path(), repo / "long.txt", 2000, true});
  ASSERT_TRUE(at_limit.blame_lines);
  EXPECT_EQ(at_limit.blame_lines->size(), 2001u);
  FileGitInfo past_limit = file_git_info_job({repo.path(), repo / "long.txt", 2001, true});
  ASSERT_TRUE(past_limit.blame_lines);
  EXPECT_TRUE(past_limit.blame_lines->empty());
  FileGitInfo blame_off = file_git_info_job({repo.path(), repo / "long.txt", 10, false});
  ASSERT_TRUE(blame_off.blame_lines && blame_off.line_marks);
  EXPECT_TRUE(blame_off.blame_lines->empty());
  EXPECT_TRUE(blame_off.line_marks->empty());

  repo.write("new.txt", "a\nb\n");
  FileGitInfo fresh = file_git_info_job({repo.path(), repo / "new.txt", 2, true});
  EXPECT_EQ(fresh.line_marks, (LineMarks{{1, LineMark::Added}, {2, LineMark::Added}}));
  EXPECT_FALSE(fresh.blame_lines);
}

// A submodule's file, looked up from its own folder, is marked and blamed by the submodule's
// repository, as git in that folder sees it.
TEST(FileGitInfo, ASubmodulesFileIsMarkedAndBlamedByTheSubmodule) {
  GitRepo inner;
  inner.write("m.txt", "alpha\nbeta\ngamma\n");
  inner.commit("inner start");
  GitRepo outer;
  // git refuses to clone a submodule from a local path unless the file protocol is allowed; -c
  // allows it for this one command.
  outer.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", inner.path().string(), "mod"});
  outer.commit("outer start");
  outer.write("mod/m.txt", "alpha\nBETA\ngamma\n");
  ASSERT_NE(outer.git({"diff", "-U0", "--", "m.txt"}, outer / "mod").find("@@ -2 +2 @@"), std::string::npos);
  FileGitInfo info = file_git_info_job({outer / "mod", outer / "mod/m.txt", 3, true});
  ASSERT_TRUE(info.line_marks) << info.line_marks.error();
  EXPECT_EQ(*info.line_marks, (LineMarks{{2, LineMark::Modified}}));
  ASSERT_TRUE(info.blame_lines) << info.blame_lines.error();
  ASSERT_EQ(info.blame_lines->size(), 3u);
  for (const BlameLine& line : *info.blame_lines) EXPECT_EQ(line.commit_id, inner.head());
}

TEST(FileGitInfo, MarksNeedACommitAndAWorkTree) {
  GitRepo repo;
  repo.write("a.txt", "a\n");
  EXPECT_FALSE(file_git_info_job({repo.path(), repo / "a.txt", 1, false}).line_marks);  // no HEAD yet
  testing::TempDir bare;
  repo.git({"init", "-q", "--bare", bare.path().string()});
  auto marks = file_git_info_job({bare.path(), bare / "a.txt", 1, false}).line_marks;
  ASSERT_FALSE(marks);
  EXPECT_EQ(marks.error(), "line marks require a non-bare repository");
  testing::TempDir outside;
  EXPECT_FALSE(file_git_info_job({outside.path(), outside / "a.txt", 1, false}).line_marks);
}

TEST(CommitInfo, SummarisesACommit) {
  GitRepo repo;
  repo.write("a.txt", "a\n");
  repo.git({"add", "-A"});
  {
    testing::ScopedEnv dated({{"GIT_AUTHOR_DATE", "2024-05-01T14:03:09+0200"}, {"GIT_AUTHOR_NAME", "Bj\xc3\xb6rn"}});
    repo.git({"commit", "-q", "-m", "  Fix the parser  \n\nBody text"});
  }
  auto opened = discover_repository(repo.path());
  ASSERT_TRUE(opened);
  auto head = head_commit(opened->get());
  ASSERT_TRUE(head);
  // 2024-05-01 12:03:09 UTC, the author date above less its two hours of offset. Passing a "now"
  // 7200 seconds later fixes the age whatever the clock says.
  const int64_t author_time = 1714564989;
  auto info = commit_info(opened->get(), git_commit_id(head->get()), author_time + 7200);
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->short_id, repo.head().substr(0, 7));
  EXPECT_EQ(info->summary, "Fix the parser");
  EXPECT_EQ(info->author, "Bj\xc3\xb6rn");
  EXPECT_EQ(info->date, "2024-05-01 14:03:09 +0200");
  EXPECT_EQ(info->relative_age, "2 hours ago");

  repo.git({"commit", "-q", "--allow-empty", "--allow-empty-message", "-m", ""});
  auto empty = head_commit(opened->get());
  ASSERT_TRUE(empty);
  EXPECT_EQ(commit_info(opened->get(), git_commit_id(empty->get()))->summary, "commit");
}

TEST(CommitInfo, AgesAndDates) {
  // Ages are cut down to whole units, not rounded: 3599 / 60 gives 59 minutes and 604799 / 86400
  // gives 6 days. A month counts 30 days and a year 365, so the last second before a year still
  // reads as 12 months. A time in the future is "just now".
  const std::vector<std::pair<int64_t, std::string>> ages = {
      {-5, "just now"},         {59, "just now"},
      {90, "1 minute ago"},     {3599, "59 minutes ago"},
      {7200, "2 hours ago"},    {86400, "1 day ago"},
      {604799, "6 days ago"},   {1814400, "3 weeks ago"},
      {2592000, "1 month ago"}, {31535999, "12 months ago"},
      {31536000, "1 year ago"}, {100000000, "3 years ago"},
  };
  for (const auto& [seconds, text] : ages) EXPECT_EQ(relative_age_text(seconds), text) << seconds;
  EXPECT_EQ(format_commit_time(0, 0), "1970-01-01 00:00:00 +0000");
  // The offset is in minutes: 12:03:09 UTC less 5 h 30 min is 06:33:09.
  EXPECT_EQ(format_commit_time(1714564989, -330), "2024-05-01 06:33:09 -0530");
}

}  // namespace
}  // namespace vyr
