#pragma once

#include <git2.h>

#include <cstdint>
#include <expected>
#include <string>

#include "git/records.hpp"

namespace vyr {

// "just now", "1 minute ago", "3 weeks ago", ... for an age in seconds (a negative age is 0).
std::string relative_age_text(int64_t seconds);

// The author time in its own offset, "2024-05-01 14:03:09 +0200".
std::string format_commit_time(int64_t time, int offset_minutes);

// The summary of commit `id`: short id, first message line, author, date and age (against `now`,
// seconds since the epoch). The error is the library's when the commit cannot be read.
std::expected<CommitInfo, std::string> commit_info(git_repository* repo, const git_oid* id, int64_t now);

// The same against the clock (0 when it cannot be read).
std::expected<CommitInfo, std::string> commit_info(git_repository* repo, const git_oid* id);

}  // namespace vyr
