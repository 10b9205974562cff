#pragma once

// A repository made with the real git in a temp folder, with git's configuration isolated from
// the user's (HOME and the system file), and fixed identities and dates.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/process.hpp"
#include "base/testing/run_process.hpp"
#include "base/testing/temp_dir.hpp"

namespace vyr::testing {

class GitRepo {
 public:
  GitRepo()
      : env_({{"HOME", home_.path().string()},
              {"XDG_CONFIG_HOME", (home_.path() / ".config").string()},
              {"GIT_CONFIG_NOSYSTEM", "1"},
              {"GIT_AUTHOR_NAME", "Ann Lee"},
              {"GIT_AUTHOR_EMAIL", "ann@example.com"},
              {"GIT_COMMITTER_NAME", "Ann Lee"},
              {"GIT_COMMITTER_EMAIL", "ann@example.com"}}) {
    git({"init", "-q", "-b", "main"});
  }

  const std::filesystem::path& path() const { return dir_.path(); }
  std::filesystem::path operator/(std::string_view name) const { return dir_ / name; }
  std::filesystem::path write(std::string_view name, std::string_view content) const {
    return dir_.write(name, content);
  }

  // Runs git in the work tree (or `cwd`); a failure fails the test with git's message.
  std::string git(const std::vector<std::string>& args, const std::filesystem::path& cwd = {}) const {
    std::vector<std::string> argv{"git"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto out = run_to_completion(argv, cwd.empty() ? dir_.path() : cwd);
    EXPECT_TRUE(out && out->status.success())
        << "git " << args.front() << ": " << (out ? out->stderr_text : out.error());
    return out ? out->stdout_text : std::string();
  }

  // Stages everything and commits it at `date` (git's date syntax); the new commit id.
  std::string commit(const std::string& message, const std::string& date = "2024-05-01T14:03:09+0200") const {
    git({"add", "-A"});
    ScopedEnv dated({{"GIT_AUTHOR_DATE", date}, {"GIT_COMMITTER_DATE", date}});
    git({"commit", "-q", "--allow-empty", "-m", message});
    return head();
  }

  // Leaves a merge stopped on a conflict in `path`: a branch "side" and main each change it
  // after the current commit, and main merges side. Whether git stopped as planned.
  bool merge_with_conflict_in(const std::string& path) const {
    git({"checkout", "-q", "-b", "side"});
    write(path, "side\n");
    commit("side");
    git({"checkout", "-q", "main"});
    write(path, "main\n");
    commit("main");
    auto merge = run_to_completion({"git", "merge", "-q", "side"}, dir_.path());
    return merge && !merge->status.success();
  }

  std::string head() const {
    std::string id = git({"rev-parse", "HEAD"});
    while (!id.empty() && id.back() == '\n') id.pop_back();
    return id;
  }

 private:
  TempDir home_;
  ScopedEnv env_;
  TempDir dir_;
};

// `count` lines "{tag} line {i}", i from 0: texts whose diffs are easy to read.
inline std::string numbered_lines(int count, const std::string& tag) {
  std::string text;
  for (int i = 0; i < count; ++i) text += tag + " line " + std::to_string(i) + "\n";
  return text;
}

}  // namespace vyr::testing
