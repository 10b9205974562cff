#include "git/branches.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "git/readers.hpp"
#include "git/revisions.hpp"
#include "git/runner.hpp"

namespace vyr {

std::string full_branch_ref(const Branch& branch) {
  return (branch.remote ? "refs/remotes/" : "refs/heads/") + branch.name;
}

std::expected<std::vector<Branch>, std::string> list_branches(const std::filesystem::path& root) {
  auto output = run_git_direct(
      root, {"for-each-ref", "--sort=-committerdate",
             "--format=%(refname)%00%(HEAD)%00%(subject)%00%(committerdate:relative)", "refs/heads", "refs/remotes"});
  if (!output) return std::unexpected(output.error());
  if (!output->status.success()) return std::unexpected(trim_ascii(utf8_lossy(output->stderr_text)));
  std::vector<Branch> branches = parse_branch_refs(output->stdout_text);
  std::ranges::stable_sort(branches, [](const Branch& a, const Branch& b) {
    if (a.remote != b.remote) return !a.remote;
    return a.current && !b.current;
  });
  return branches;
}

std::optional<AheadBehind> branch_ahead_behind(const std::filesystem::path& folder, const std::string& full_ref) {
  auto ids = resolve_commit(folder, full_ref);
  if (!ids) return std::nullopt;
  auto counts = run_git(folder, {"rev-list", "--left-right", "--count", ids->first + "..." + ids->second});
  if (!counts) return std::nullopt;
  auto [head_only, branch_only] = read_left_right_counts(*counts);
  return AheadBehind{.ahead = branch_only, .behind = head_only};
}

std::vector<BranchCount> branch_counts(const std::filesystem::path& folder, const std::vector<std::string>& full_refs,
                                       std::stop_token stop) {
  std::vector<BranchCount> counts;
  for (const std::string& ref : full_refs) {
    if (stop.stop_requested()) break;
    if (auto result = branch_ahead_behind(folder, ref)) counts.push_back({ref, *result});
  }
  return counts;
}

}  // namespace vyr
