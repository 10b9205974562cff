/*
 * Lists branches through one git command and counts how far refs are ahead of or behind HEAD in
 * process through libgit2. Listing reports its errors as text, while counting leaves out whatever
 * it cannot resolve.
 */
#include "git/branches.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "git/libgit2.hpp"
#include "git/readers.hpp"
#include "git/runner.hpp"

namespace vyr {

// The prefix keeps a local branch named "origin/x" apart from the remote-tracking one of the same
// short name.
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
  // Puts the current branch first, then the other local ones, then the remote ones. The sort must
  // be stable to keep git's newest-first order within each group.
  std::ranges::stable_sort(branches, [](const Branch& a, const Branch& b) {
    if (a.remote != b.remote) return !a.remote;
    return a.current && !b.current;
  });
  return branches;
}

namespace {

// The commit `name` (a full ref) peels to, as "rev-parse --verify NAME^{commit}" finds it.
std::optional<git_oid> ref_commit(git_repository* repo, const std::string& name) {
  git_reference* raw = nullptr;
  if (git_reference_lookup(&raw, repo, name.c_str()) != 0) return std::nullopt;
  // Owned before the peel, so the early return below frees it too.
  GitReference ref(raw);
  git_object* peeled = nullptr;
  if (git_reference_peel(&peeled, ref.get(), GIT_OBJECT_COMMIT) != 0) return std::nullopt;
  GitObject commit(peeled);
  // Copies the id out, since the pointer is valid only while the object lives.
  return *git_object_id(commit.get());
}

std::optional<AheadBehind> ahead_behind_of(git_repository* repo, const git_oid& head, const std::string& full_ref) {
  auto target = ref_commit(repo, full_ref);
  if (!target) return std::nullopt;
  size_t head_only = 0;
  size_t branch_only = 0;
  // The library counts from HEAD's side, so its first number is what the branch lacks. With 2
  // commits only in HEAD and 5 only in the branch, ahead is 5 and behind is 2.
  if (git_graph_ahead_behind(&head_only, &branch_only, repo, &head, &*target) != 0) return std::nullopt;
  return AheadBehind{.ahead = branch_only, .behind = head_only};
}

}  // namespace

std::optional<AheadBehind> branch_ahead_behind(const std::filesystem::path& folder, const std::string& full_ref) {
  auto counts = branch_counts(folder, {full_ref});
  // Empty stands for no repository, a HEAD without a commit, or a ref that does not resolve.
  if (counts.empty()) return std::nullopt;
  return counts.front().counts;
}

std::vector<BranchCount> branch_counts(const std::filesystem::path& folder, const std::vector<std::string>& full_refs,
                                       std::stop_token stop) {
  // In process: one repository for every ref, no git program per count.
  std::vector<BranchCount> counts;
  auto repo = discover_repository(folder);
  if (!repo) return counts;
  auto head = ref_commit(repo->get(), "HEAD");
  if (!head) return counts;
  for (const std::string& ref : full_refs) {
    if (stop.stop_requested()) break;
    // Refs that fail are skipped, so results do not line up with full_refs by index and each
    // carries its ref. After a stop, the counts made so far are returned.
    if (auto result = ahead_behind_of(repo->get(), *head, ref)) counts.push_back({ref, *result});
  }
  return counts;
}

}  // namespace vyr
