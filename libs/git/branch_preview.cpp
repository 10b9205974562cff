/*
 * Builds a branch preview by running git step by step and filling one record, which callers then
 * see as const. HEAD and the branch are resolved to commit ids first; a cached preview with the
 * same two ids is returned at once. Otherwise the tip is read, and a branch that is not the
 * current one also gets its commits, conflicts and file diffs. The later steps work from the two
 * stored ids, so these must be set before them. The cache is only read here, and storing a new
 * preview is up to the caller.
 */
#include "git/branch_preview.hpp"

#include <algorithm>
#include <set>

#include "base/utf8.hpp"
#include "git/readers.hpp"
#include "git/revisions.hpp"
#include "git/runner.hpp"

namespace vyr {

namespace {

using PreviewResult = std::expected<SharedBranchPreview, std::string>;

// Expects one commit per line with four NUL-separated fields; a line that splits into another
// number of fields is dropped.
std::vector<PreviewCommit> read_commit_lines(std::string_view output) {
  std::vector<PreviewCommit> commits;
  for (std::string_view line : split_output_lines(output)) {
    if (line.empty()) continue;
    std::vector<std::string> fields = split_nul_output(line);
    if (fields.size() != 4) continue;
    commits.push_back({fields[0], fields[1], fields[2], fields[3]});
  }
  return commits;
}

// The paths of porcelain v1 "-z" status records, a rename's or copy's second path included.
std::vector<std::string> locally_changed_paths(std::string_view output) {
  std::vector<std::string> paths;
  std::vector<std::string> fields = split_nul_output(output);
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& record = fields[i];
    // A record is two status letters, a space and the path, so " M a.c" yields "a.c" and anything
    // under four characters has no path.
    if (record.size() < 4) continue;
    paths.push_back(record.substr(3));
    // With "-z" the second path follows as a field of its own without status letters. Consuming it
    // here keeps the loop from taking it for a record and cutting off its first three characters.
    if ((record[0] == 'R' || record[0] == 'C') && i + 1 < fields.size()) paths.push_back(fields[++i]);
  }
  return paths;
}

// Intersects the paths that differ between HEAD and the tip with the locally changed ones.
// Untracked files are listed too, since one can lie where the branch has a file. The sets give the
// sorted, unique order that both result lists promise.
std::expected<void, std::string> read_conflicts(const std::filesystem::path& root, BranchPreview& preview) {
  auto names =
      git_output(root, {"diff", "--no-renames", "--name-only", "-z", preview.head_id, preview.target_id, "--"});
  if (!names) return std::unexpected(names.error());
  // Submodules are compared by their commit only: looking inside one would run a git there, under
  // its own configuration.
  auto status = work_tree_git_output(
      root, {"status", "--porcelain=v1", "-z", "--untracked-files=all", "--ignore-submodules=dirty"});
  if (!status) return std::unexpected(status.error());
  std::vector<std::string> changed = split_nul_output(*names);
  std::set<std::string> changed_set(changed.begin(), changed.end());
  changed_set.erase("");
  std::set<std::string> conflicts;
  for (std::string& path : locally_changed_paths(*status)) {
    if (changed_set.contains(path)) conflicts.insert(std::move(path));
  }
  preview.conflicts.assign(conflicts.begin(), conflicts.end());
  preview.changed_paths.assign(changed_set.begin(), changed_set.end());
  return {};
}

// The tip's author and age, the upstream, the counts and whether it is the current branch.
std::expected<void, std::string> read_tip(const std::filesystem::path& root, const std::string& full_ref,
                                          BranchPreview& preview) {
  std::string head_ref = run_git(root, {"symbolic-ref", "-q", "HEAD"}).value_or("");
  std::string symbolic = run_git(root, {"rev-parse", "--symbolic-full-name", "--verify", full_ref}).value_or("");
  // A detached HEAD has no symbolic ref and reads as "". Without the empty check, two failed reads
  // would compare equal and mark the branch as current.
  preview.is_current = !head_ref.empty() && head_ref == symbolic;

  auto tip = run_git(root, {"show", "-s", "--no-show-signature", "--format=%an%x00%ar", preview.target_id});
  if (!tip) return std::unexpected(tip.error());
  const size_t nul = tip->find('\0');
  // With no NUL, substr takes npos as "to the end", so the whole text becomes the author and the
  // age stays empty.
  preview.tip_author = tip->substr(0, nul);
  preview.tip_age = nul == std::string::npos ? "" : tip->substr(nul + 1);

  auto upstream = run_git(root, {"for-each-ref", "--format=%(upstream:short)", symbolic});
  // A missing upstream is normal, so a failed or empty answer leaves the field unset and does not
  // fail the preview.
  if (upstream && !upstream->empty()) preview.upstream = *upstream;

  // Three dots select the commits that only one side has, HEAD's on the left. If HEAD has 2 of its
  // own and the branch 5, behind is 2 and ahead is 5.
  auto counts = run_git(root, {"rev-list", "--left-right", "--count", preview.head_id + "..." + preview.target_id});
  if (!counts) return std::unexpected(counts.error());
  auto [head_only, branch_only] = read_left_right_counts(*counts);
  preview.ahead = branch_only;
  preview.behind = head_only;
  // The full count, which can exceed the listed commits: 120 here with 50 in the list.
  preview.commit_total = branch_only;
  return {};
}

std::expected<void, std::string> read_changes(const std::filesystem::path& root, BranchPreview& preview,
                                              std::stop_token stop) {
  auto log = git_output(root, {"log", "-" + std::to_string(kPreviewCommitLimit), "--no-show-signature", "--format=%h%x00%an%x00%ar%x00%s",
                               preview.head_id + ".." + preview.target_id});
  if (!log) return std::unexpected(log.error());
  preview.commits = read_commit_lines(*log);

  // Read before the merge base is sought, so that unrelated histories still get their conflicts
  // and changed paths.
  if (auto conflicts = read_conflicts(root, preview); !conflicts) return std::unexpected(conflicts.error());

  auto base = run_git(root, {"merge-base", preview.head_id, preview.target_id});
  if (!base || base->empty()) {
    preview.message = kNoMergeBase;
    return {};
  }
  // Diffing from the merge base leaves out HEAD's own later commits, which a diff from HEAD would
  // show as being undone.
  auto files = diff_revisions(root, *base, preview.target_id, &preview.truncated, stop);
  if (!files) return std::unexpected(files.error());
  preview.files = std::move(*files);
  return {};
}

}  // namespace

PreviewResult build_branch_preview(const std::filesystem::path& root, const std::string& full_ref,
                                   const BranchPreviewCache& cache, std::stop_token stop) {
  auto ids = resolve_commit(root, full_ref);
  if (!ids) return std::unexpected(ids.error());
  // Both ids must match, because the counts and file lists depend on HEAD as much as on the
  // branch. A null entry counts as a miss.
  if (auto cached = cache.find(full_ref); cached != cache.end() && cached->second &&
                                          cached->second->head_id == ids->first &&
                                          cached->second->target_id == ids->second) {
    return cached->second;
  }
  auto preview = std::make_shared<BranchPreview>();
  preview->head_id = std::move(ids->first);
  preview->target_id = std::move(ids->second);
  if (stop.stop_requested()) return std::unexpected(std::string());
  if (auto tip = read_tip(root, full_ref, *preview); !tip) return std::unexpected(tip.error());
  // There is nothing to switch to, so the lists of commits, files and conflicts stay empty.
  if (preview->is_current) return preview;
  if (stop.stop_requested()) return std::unexpected(std::string());
  if (auto changes = read_changes(root, *preview, stop); !changes) return std::unexpected(changes.error());
  return preview;
}

}  // namespace vyr
