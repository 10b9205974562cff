// A repository's configuration can name commands (filters, diff drivers, an fsmonitor hook).
// Looking at the repository must run none of them; each one here leaves a marker file when run.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "git/blame.hpp"
#include "git/branch_preview.hpp"
#include "git/diff_sources.hpp"
#include "git/file_git_info.hpp"
#include "git/status.hpp"
#include "git/tests/git_repo.hpp"
#include "git/working_tree_diff.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;
using testing::GitRepo;
using testing::numbered_lines;
using testing::TempDir;

std::vector<std::string> markers(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

void clear_markers(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
}

// main with two commits, "topic" from the first; then every kind of command named in the
// configuration, a tracked file whose time changed (git re-reads it through its filter) and one
// really edited.
struct HostileRepo {
  TempDir tools;
  fs::path marks = tools / "marks";
  GitRepo repo;

  HostileRepo() {
    fs::create_directory(marks);
    const fs::path driver =
        tools.write("driver.sh", "#!/bin/sh\ntouch '" + marks.string() +
                                     "'/\"$1\"\n"
                                     "case \"$1\" in textconv) cat \"$2\";; fsmonitor|external) ;; *) cat;; esac\n");
    fs::permissions(driver, fs::perms::owner_all);
    repo.write(".gitattributes", "*.txt diff=evil filter=evil\n");
    repo.write("a.txt", numbered_lines(5, "a"));
    repo.write("c.txt", numbered_lines(5, "c"));
    repo.commit("one");
    repo.git({"switch", "-q", "-c", "topic"});
    repo.write("b.txt", numbered_lines(3, "b"));
    repo.write("a.txt", numbered_lines(5, "a") + "topic\n");
    repo.commit("topic");
    repo.git({"switch", "-q", "main"});
    repo.write("c.txt", numbered_lines(6, "c"));
    repo.commit("two");
    const std::string command = driver.string() + " ";
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"diff.evil.textconv", command + "textconv"},
             {"diff.external", command + "external"},
             {"filter.evil.clean", command + "clean"},
             {"filter.evil.smudge", command + "smudge"},
             {"filter.evil.required", "true"},
             {"core.fsmonitor", command + "fsmonitor"}}) {
      repo.git({"config", key, value});
    }
    const auto a_time = fs::last_write_time(repo / "a.txt");
    fs::last_write_time(repo / "a.txt", a_time - std::chrono::hours(24));
    repo.write("c.txt", numbered_lines(7, "c"));
  }
};

TEST(RepositoryCommands, ReadingStatusMarksBlamePreviewAndDiffsRunsNone) {
  HostileRepo hostile;
  const fs::path root = hostile.repo.path();
  // The fixture is live: the git program run plainly does run the named commands.
  hostile.repo.git({"blame", "--porcelain", "HEAD", "--", "a.txt"});
  ASSERT_FALSE(markers(hostile.marks).empty());
  clear_markers(hostile.marks);

  const std::vector<std::pair<std::string, std::function<bool()>>> readers = {
      {"status", [&] { return read_repository_summary(root).status.has_value(); }},
      {"marks and blame",
       [&] {
         FileGitInfo info = file_git_info_job({.search_folder = root, .path = root / "a.txt", .line_count = 5, .blame = true});
         return info.line_marks.has_value() && info.blame_lines.has_value() && !info.blame_lines->empty();
       }},
      {"blame", [&] { return blame_file_uncached(root, root / "c.txt").has_value(); }},
      {"branch preview",
       [&] {
         auto preview = build_branch_preview(root, "refs/heads/topic", {});
         return preview.has_value() && !(*preview)->files.empty();
       }},
      {"working tree diff", [&] { return working_tree_diff(root).has_value(); }},
      {"commit diff", [&] { return commit_diff(root, "HEAD").has_value(); }},
      {"branch diff", [&] { return branch_diff(root, "HEAD", "topic").has_value(); }},
  };
  for (const auto& [name, read] : readers) {
    EXPECT_TRUE(read()) << name;
    EXPECT_EQ(markers(hostile.marks), std::vector<std::string>{}) << name;
    clear_markers(hostile.marks);
  }
}

}  // namespace
}  // namespace vyr
