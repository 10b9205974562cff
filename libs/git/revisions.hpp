#pragma once

// Facts about revisions asked of the `git` program: commit ids and the files changed between two
// revisions with their diff text.

#include <expected>
#include <filesystem>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "git/records.hpp"

namespace vyr {

// HEAD's commit id and `ref`'s, in that order. A ref that starts with "-" is refused before
// any process runs, so it can never be taken for an option.
std::expected<std::pair<std::string, std::string>, std::string> resolve_commit(const std::filesystem::path& folder,
                                                                               const std::string& ref);

// Limits of the diff text that diff_revisions keeps when the caller asks for them.
inline constexpr size_t kDiffTextBudget = 524288;
inline constexpr size_t kDiffFileReadLimit = 65536;

// The files changed from `from` to `to`, in git's name-status order, each with its counts and its
// diff body, all texts from one `git diff`. Runs in the work tree's top folder, so the paths are
// the work tree's. With `truncated`, the texts are held to the limits above and the flag is set
// when any text was cut or left out. A stop request ends it with an empty error.
std::expected<std::vector<DiffFile>, std::string> diff_revisions(const std::filesystem::path& folder,
                                                                 const std::string& from, const std::string& to,
                                                                 bool* truncated = nullptr,
                                                                 std::stop_token stop = {});

// The part of one file's `git diff` output that is shown: from the first hunk on, else only the
// "Binary files", "new mode" and "old mode" lines.
std::string diff_body(std::string_view text);

}  // namespace vyr
