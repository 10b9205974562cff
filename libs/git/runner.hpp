#pragma once

// The `git` program, run to its end as a child with an argument list (never a shell).

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "base/process.hpp"

namespace vyr {

using GitArgs = std::vector<std::string>;

// Runs `git` in `folder` with exactly `args`, standard input empty, both outputs captured. The
// child's environment lacks the variables that would point git at another repository than the
// folder's (a shell inside a hook or a rebase sets them). The error is the system's text when
// git cannot start.
std::expected<ProcessOutput, std::string> run_git_direct(const std::filesystem::path& folder, const GitArgs& args);

// The same set-up for a caller that streams the output itself.
SpawnOptions git_spawn_options(const std::filesystem::path& folder, const GitArgs& args);

// "--no-optional-locks" then `args`. The output on exit status 0; otherwise git's standard error
// decoded with replacement and trimmed (possibly empty), or the start error.
std::expected<std::string, std::string> git_output(const std::filesystem::path& folder, const GitArgs& args);

// git_output, its output decoded with replacement and trimmed.
std::expected<std::string, std::string> run_git(const std::filesystem::path& folder, const GitArgs& args);

// `text` without leading and trailing ASCII white space.
std::string trim_ascii(std::string_view text);

}  // namespace vyr
