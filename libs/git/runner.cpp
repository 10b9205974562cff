#include "git/runner.hpp"

#include "base/utf8.hpp"

namespace vyr {

namespace {

// Inherited from a hook or a rebase these point git at another repository or index than the
// folder's own.
const std::vector<std::string> kRepositoryOverrides = {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE"};

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::string trim_ascii(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

SpawnOptions git_spawn_options(const std::filesystem::path& folder, const GitArgs& args) {
  SpawnOptions options;
  options.argv.reserve(args.size() + 1);
  options.argv.emplace_back("git");
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.cwd = folder;
  options.env_unset = kRepositoryOverrides;
  return options;
}

std::expected<ProcessOutput, std::string> run_git_direct(const std::filesystem::path& folder, const GitArgs& args) {
  return run_to_completion(git_spawn_options(folder, args), {});
}

std::expected<std::string, std::string> git_output(const std::filesystem::path& folder, const GitArgs& args) {
  GitArgs full{"--no-optional-locks"};
  full.insert(full.end(), args.begin(), args.end());
  auto output = run_git_direct(folder, full);
  if (!output) return std::unexpected(output.error());
  if (!output->status.success()) return std::unexpected(trim_ascii(utf8_lossy(output->stderr_text)));
  return std::move(output->stdout_text);
}

std::expected<std::string, std::string> run_git(const std::filesystem::path& folder, const GitArgs& args) {
  auto output = git_output(folder, args);
  if (!output) return output;
  return trim_ascii(utf8_lossy(*output));
}

}  // namespace vyr
