#pragma once

// Repositories the git benchmarks generate once from a `git fast-import` stream and keep under
// ~/.cache/vyr-bench; a stamp file marks one as ready, so an interrupted generation starts over.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/process.hpp"

namespace vyr::bench {

// One file of a fast-import commit, its text inline.
inline void add_inline_blob(std::string& stream, const std::string& path, const std::string& text) {
  stream += "M 100644 inline " + path + "\ndata " + std::to_string(text.size()) + "\n" + text + "\n";
}

inline bool run_git(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                    std::string_view input = {}) {
  std::vector<std::string> argv{"git"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto out = run_to_completion(argv, cwd, input);
  if (!out || !out->status.success()) {
    std::fprintf(stderr, "bench: git %s failed: %s\n", args.front().c_str(),
                 out ? out->stderr_text.c_str() : out.error().c_str());
    return false;
  }
  return true;
}

// The repository `name`, made on first use from `history` (the fast-import stream of branch main)
// and checked out; `finish` may then change the work tree before the repository is marked ready.
inline std::optional<std::filesystem::path> generated_repository(
    const std::string& name, const std::function<std::string()>& history,
    const std::function<void(const std::filesystem::path&)>& finish = {}) {
  const char* home = std::getenv("HOME");
  const std::filesystem::path cache = std::filesystem::path(home != nullptr ? home : "/tmp") / ".cache/vyr-bench";
  const std::filesystem::path repo = cache / name;
  const std::filesystem::path ready = cache / (name + ".ready");
  if (std::filesystem::exists(ready)) return repo;
  std::fprintf(stderr, "bench: generating %s (once)\n", repo.c_str());
  std::filesystem::remove_all(repo);
  std::filesystem::create_directories(repo);
  if (!run_git(repo, {"init", "-q", "-b", "main"}) || !run_git(repo, {"fast-import", "--quiet"}, history()) ||
      !run_git(repo, {"checkout", "-q", "-f", "main"})) {
    return std::nullopt;
  }
  if (finish) finish(repo);
  std::FILE* stamp = std::fopen(ready.c_str(), "w");
  if (stamp != nullptr) std::fclose(stamp);
  return repo;
}

}  // namespace vyr::bench
