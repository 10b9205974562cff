/*
 * Gathers a repository's summary from two sources: libgit2 for the branch, HEAD, statuses and line
 * totals, and a git child process for the distance to the upstream. The child runs on its own
 * thread while the calling thread walks the work tree, and its result is collected last. A part
 * that fails leaves its field empty or 0 and does not stop the others.
 */
#include "git/status.hpp"

#include <algorithm>
#include <future>

#include "base/utf8.hpp"
#include "git/libgit2.hpp"
#include "git/readers.hpp"
#include "git/runner.hpp"
#include "git/working_tree_diff.hpp"

namespace vyr {

namespace {

std::optional<uint64_t> strict_count(std::string_view token) {
  // The empty check is needed because all_of holds for an empty range. Signs and other non-digits
  // are refused before parsing.
  if (token.empty() || !std::ranges::all_of(token, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  CountFields field(token);
  return field.next();
}

std::vector<std::string_view> white_space_tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  size_t i = 0;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (i < text.size()) {
    while (i < text.size() && space(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !space(text[i])) ++i;
    // Trailing white space leaves start at the end of the text, so it adds no empty token:
    // "2\t5\n" gives "2" and "5".
    if (i > start) tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

}  // namespace

std::string branch_label(git_repository* repo) {
  git_reference* raw = nullptr;
  // HEAD is looked up unresolved, so a branch without a commit still yields its name.
  if (git_reference_lookup(&raw, repo, "HEAD") != 0) return "detached";
  GitReference head(raw);
  const char* target = git_reference_symbolic_target(head.get());
  constexpr std::string_view kHeads = "refs/heads/";
  // The target is null when HEAD holds a commit id directly.
  if (target == nullptr || !std::string_view(target).starts_with(kHeads)) return "detached";
  return utf8_lossy(std::string_view(target).substr(kHeads.size()));
}

std::optional<std::pair<uint64_t, uint64_t>> upstream_distance(const std::filesystem::path& work_tree) {
  // The three dots count commits on one side only, HEAD's side first: "2\t5" means 2 ahead and 5
  // behind.
  auto output = run_git_direct(work_tree, {"rev-list", "--left-right", "--count", "HEAD...@{u}"});
  if (!output || !output->status.success() || !is_valid_utf8(output->stdout_text)) return std::nullopt;
  std::vector<std::string_view> tokens = white_space_tokens(output->stdout_text);
  if (tokens.size() < 2) return std::nullopt;
  auto ahead = strict_count(tokens[0]);
  auto behind = strict_count(tokens[1]);
  if (!ahead || !behind) return std::nullopt;
  return std::pair{*ahead, *behind};
}

RepositorySummary read_repository_summary(const std::filesystem::path& workspace_root) {
  RepositorySummary summary;
  auto repo = discover_repository(workspace_root);
  if (!repo) return summary;
  // The upstream count is a git process: it runs while the walk reads the work tree.
  std::future<std::optional<std::pair<uint64_t, uint64_t>>> ahead_behind;
  if (auto work_tree = work_tree_folder(repo->get())) {
    // The async policy starts the thread now; a deferred call would run only at get(). The folder
    // is captured by copy.
    ahead_behind = std::async(std::launch::async, [folder = *work_tree] { return upstream_distance(folder); });
    summary.work_tree = *work_tree;
    summary.root_in_work_tree = work_tree_relative(workspace_root, *work_tree);
  }
  if (auto head = head_commit(repo->get())) summary.head_id = oid_text(git_commit_id(head->get()));
  auto walk = status_walk(repo->get());
  if (walk) {
    // Copies the walk's map, which the totals below read again.
    GitStatus status{.branch = branch_label(repo->get()), .files = *walk};
    summary.status = std::move(status);
  }
  // The totals diff HEAD against the work tree over the walk's paths (the paths changed between
  // HEAD and HEAD add none), so one walk serves both; without a walk they stay 0.
  auto entries = walk ? working_tree_diff_of_walk(repo->get(), *walk) : std::unexpected(walk.error());
  if (entries) {
    for (const DiffFile& file : *entries) {
      summary.added += file.added;
      summary.removed += file.removed;
    }
  }
  // Without a work tree no task was started, and get() needs a valid future. Otherwise this waits
  // for git to end.
  if (ahead_behind.valid()) summary.ahead_behind = ahead_behind.get();
  return summary;
}

}  // namespace vyr
