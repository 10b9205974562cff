/*
 * Builds a commit's display record from its id, with fallback words where data is missing. The
 * overload without `now` reads the clock and calls the other, which looks the commit up and passes
 * its message and author time through the formatting helpers. A failed lookup is the one case
 * reported as an error.
 */
#include "git/commit_info.hpp"

#include <array>
#include <chrono>
#include <ctime>

#include "base/utf8.hpp"
#include "git/libgit2.hpp"
#include "git/runner.hpp"

namespace vyr {

namespace {

struct AgeUnit {
  int64_t below;
  int64_t seconds;
  const char* name;
};

// Ascending, each `below` equal to the next row's `seconds`, so the first match divides to at
// least 1. 45 days is 3888000 seconds, under the month row's limit, and 3888000 / 2592000 gives "1
// month ago".
constexpr std::array<AgeUnit, 6> kAgeUnits{{
    {3600, 60, "minute"},
    {86400, 3600, "hour"},
    {604800, 86400, "day"},
    {2592000, 604800, "week"},
    {31536000, 2592000, "month"},
    {INT64_MAX, 31536000, "year"},
}};

std::string first_line_summary(const char* message) {
  if (message == nullptr) return "commit";
  std::string_view text(message);
  std::string summary = trim_ascii(utf8_lossy(text.substr(0, text.find('\n'))));
  return summary.empty() ? "commit" : summary;
}

int64_t clock_now() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

}  // namespace

std::string relative_age_text(int64_t seconds) {
  if (seconds < 60) return "just now";
  for (const AgeUnit& unit : kAgeUnits) {
    if (seconds >= unit.below) continue;
    const int64_t n = seconds / unit.seconds;
    if (n == 1) return std::string("1 ") + unit.name + " ago";
    return std::to_string(n) + " " + unit.name + "s ago";
  }
  return "unknown";
}

// Shifts the time by the offset and formats it as UTC, so the machine's own zone plays no part:
// time 0 with 120 minutes gives "1970-01-01 02:00:00 +0200".
std::string format_commit_time(int64_t time, int offset_minutes) {
  const std::time_t shifted = static_cast<std::time_t>(time + int64_t{offset_minutes} * 60);
  std::tm parts{};
  if (gmtime_r(&shifted, &parts) == nullptr) return "unknown";
  std::array<char, 32> text{};
  if (std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &parts) == 0) return "unknown";
  // The sign is printed once, so hours and minutes come from the magnitude: -90 gives 1 and 30,
  // "-0130".
  const int magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  std::array<char, 8> zone{};
  std::snprintf(zone.data(), zone.size(), "%c%02d%02d", offset_minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return std::string(text.data()) + " " + zone.data();
}

std::expected<CommitInfo, std::string> commit_info(git_repository* repo, const git_oid* id, int64_t now) {
  git_commit* raw = nullptr;
  if (int code = git_commit_lookup(&raw, repo, id); code != 0) return std::unexpected(libgit2_error(code));
  GitCommit commit(raw);
  CommitInfo info;
  info.short_id = oid_text(id).substr(0, 7);
  info.summary = first_line_summary(git_commit_message(commit.get()));
  // The signature belongs to the commit, which must outlive its use here.
  const git_signature* author = git_commit_author(commit.get());
  if (author == nullptr) {
    info.date = "unknown";
    info.relative_age = "unknown";
    return info;
  }
  info.author = utf8_lossy(author->name == nullptr ? "" : author->name);
  info.date = format_commit_time(author->when.time, author->when.offset);
  // An author time later than `now` counts as age 0, "just now".
  info.relative_age = relative_age_text(std::max<int64_t>(0, now - author->when.time));
  return info;
}

std::expected<CommitInfo, std::string> commit_info(git_repository* repo, const git_oid* id) {
  return commit_info(repo, id, clock_now());
}

}  // namespace vyr
