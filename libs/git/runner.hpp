#pragma once

// The `git` program, run to its end as a child with an argument list (never a shell).

#include <expected>
#include <filesystem>
#include <functional>
#include <stop_token>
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

// The options in front of every read: no optional index lock, and no fsmonitor hook, which the
// repository's configuration names and which a read must not run.
inline const GitArgs kReadOptions = {"--no-optional-locks", "-c", "core.fsmonitor=false"};

// kReadOptions then `args`. The output on exit status 0; otherwise git's standard error decoded
// with replacement and trimmed (possibly empty), or the start error.
std::expected<std::string, std::string> git_output(const std::filesystem::path& folder, const GitArgs& args);

// Environment entries (GIT_CONFIG_COUNT and its keys) that empty every filter driver the
// configuration of `folder`'s repository names, so a read that hashes work-tree files runs none of
// their commands. Keys go whole through the environment, whatever characters a driver's name has.
std::vector<std::pair<std::string, std::string>> filter_drivers_off(const std::filesystem::path& folder);

// git_output for commands that read the work tree (status, a diff against it): no filter driver
// runs.
std::expected<std::string, std::string> work_tree_git_output(const std::filesystem::path& folder,
                                                             const GitArgs& args);

// How a streamed read ended: git finished, the taker wanted no more, or a stop was requested.
enum class StreamEnd { Finished, Taken, Stopped };

// A read as git_output runs it, its standard output handed to `take` piece by piece as it comes.
// `take` returning false, or a stop request, kills git and ends the read at once. Finishing needs
// exit status 0; otherwise the error is git's standard error, trimmed.
std::expected<StreamEnd, std::string> stream_git_output(const std::filesystem::path& folder, const GitArgs& args,
                                                        const std::function<bool(std::string_view)>& take,
                                                        std::stop_token stop);

// git_output that a stop request ends early with an empty error.
std::expected<std::string, std::string> stoppable_git_output(const std::filesystem::path& folder,
                                                             const GitArgs& args, std::stop_token stop);

// git_output, its output decoded with replacement and trimmed.
std::expected<std::string, std::string> run_git(const std::filesystem::path& folder, const GitArgs& args);

// `text` without leading and trailing ASCII white space.
std::string trim_ascii(std::string_view text);

}  // namespace vyr
