#pragma once

// The branches of a repository as the branch picker lists them, and how far each is ahead of and
// behind HEAD.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "git/records.hpp"

namespace vyr {

// "refs/heads/NAME" or "refs/remotes/NAME".
std::string full_branch_ref(const Branch& branch);

// Local and remote branches, newest commit first, then sorted stably: local before remote, the
// current branch first in its group. Remote HEAD refs are not listed. The error is git's message.
std::expected<std::vector<Branch>, std::string> list_branches(const std::filesystem::path& root);

struct AheadBehind {
  uint64_t ahead = 0;   // commits of the branch that HEAD lacks
  uint64_t behind = 0;  // commits of HEAD that the branch lacks
  bool operator==(const AheadBehind&) const = default;
};

// None when any step fails (an unborn HEAD, a ref that vanished). Counted as
// `git rev-list --left-right --count HEAD...REF` counts.
std::optional<AheadBehind> branch_ahead_behind(const std::filesystem::path& folder, const std::string& full_ref);

struct BranchCount {
  std::string full_ref;
  AheadBehind counts;
};

// The counts of `full_refs` in order, in process, leaving out refs whose counts fail; stops early
// (with what it has) once `stop` is requested.
std::vector<BranchCount> branch_counts(const std::filesystem::path& folder, const std::vector<std::string>& full_refs,
                                       std::stop_token stop = {});

}  // namespace vyr
