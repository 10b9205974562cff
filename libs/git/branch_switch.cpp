/*
 * Checks whether a branch switch may go ahead and then leaves the work to git. Refusals that need
 * no command come first, then the comparison for stale files, and only after these does a command
 * change the work tree. A remote branch is mapped to a local name, which is switched to if it
 * exists and created with tracking if not.
 */
#include "git/branch_switch.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "git/branches.hpp"
#include "git/readers.hpp"
#include "git/runner.hpp"

namespace vyr {

namespace {

// Tells two failures apart: git could not be run, or it ran and refused, in which case its trimmed
// stderr is the message.
std::expected<void, std::string> run_switch(const std::filesystem::path& root, const GitArgs& args) {
  auto output = run_git_direct(root, args);
  if (!output) return std::unexpected(output.error());
  if (!output->status.success()) return std::unexpected(trim_ascii(utf8_lossy(output->stderr_text)));
  return {};
}

// A clean tab whose file changed on disk shows text the user never saw replaced; git would then
// overwrite the newer file silently when the branch changes it too.
std::expected<void, std::string> check_stale_files(const std::filesystem::path& root, const Branch& branch,
                                                   const std::vector<std::string>& stale_paths) {
  if (stale_paths.empty()) return {};
  auto changed = git_output(root, {"diff", "--no-renames", "--name-only", "-z", "HEAD", full_branch_ref(branch), "--"});
  if (!changed) return std::unexpected(changed.error());
  std::vector<std::string> paths = split_nul_output(*changed);
  for (const std::string& stale : stale_paths) {
    // Only a stale file that differs between HEAD and the branch blocks the switch; git leaves the
    // others as they are.
    if (std::ranges::find(paths, stale) != paths.end()) {
      return std::unexpected(stale + " changed on disk since it was opened and the switch would overwrite it.");
    }
  }
  return {};
}

}  // namespace

std::expected<SwitchOutcome, std::string> switch_branch(const std::filesystem::path& root, const Branch& branch,
                                                        const OpenFilesState& open_files) {
  // Tested before the unsaved check, so choosing the current branch succeeds even with unsaved
  // edits.
  if (branch.current) return SwitchOutcome::AlreadyCurrent;
  if (open_files.any_unsaved) return std::unexpected(std::string(kSaveBeforeSwitch));
  if (auto stale = check_stale_files(root, branch, open_files.stale_paths); !stale) {
    return std::unexpected(stale.error());
  }
  if (!branch.remote) {
    if (auto done = run_switch(root, {"switch", "--", branch.name}); !done) return std::unexpected(done.error());
    return SwitchOutcome::Switched;
  }
  const size_t slash = branch.name.find('/');
  if (slash == std::string::npos) return std::unexpected(std::string("Invalid remote branch"));
  // Cuts at the first slash only: "origin/feature/x" becomes "feature/x".
  const std::string local = branch.name.substr(slash + 1);
  // The exit status is the answer here, so a non-zero one means "no such branch"; only a failure
  // to run git is an error.
  auto exists = run_git_direct(root, {"show-ref", "--verify", "--quiet", "refs/heads/" + local});
  if (!exists) return std::unexpected(exists.error());
  // An existing local branch is used where it stands and is not moved to the remote's commit; "-c"
  // would refuse its name.
  auto done = exists->status.success() ? run_switch(root, {"switch", "--", local})
                                       : run_switch(root, {"switch", "--track", "-c", local, "--", branch.name});
  if (!done) return std::unexpected(done.error());
  return SwitchOutcome::Switched;
}

}  // namespace vyr
