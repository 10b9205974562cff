/*
 * Reads from the repository's configuration how renames are to be paired, and applies that choice
 * to a libgit2 diff. The two steps are separate: the caller passes the result of the first into
 * the second, which rewrites the diff in place and so belongs before its deltas are read.
 */
#include "git/rename_detection.hpp"

#include <strings.h>

#include <optional>

#include "git/libgit2.hpp"

namespace vyr {

namespace {

using GitConfig = CHandle<git_config, git_config_free>;

std::optional<RenameDetection> configured(git_config* config, const char* name) {
  git_buf value = GIT_BUF_INIT;
  // Any failure counts as not set, which sends the caller on to its next name.
  if (git_config_get_string_buf(&value, config, name) != 0) return std::nullopt;
  // Copied before the buffer is disposed, since value.ptr dies with it.
  const std::string text(value.ptr, value.size);
  git_buf_dispose(&value);
  if (::strcasecmp(text.c_str(), "copies") == 0 || ::strcasecmp(text.c_str(), "copy") == 0)
    return RenameDetection::Copies;
  int on = 1;
  if (git_config_parse_bool(&on, text.c_str()) == 0 && on == 0) return RenameDetection::None;
  return RenameDetection::Renames;
}

}  // namespace

RenameDetection status_rename_detection(git_repository* repo) {
  git_config* raw = nullptr;
  if (git_repository_config_snapshot(&raw, repo) != 0) return RenameDetection::Renames;
  GitConfig config(raw);
  for (const char* name : {"status.renames", "diff.renames"}) {
    if (auto detection = configured(config.get(), name)) return *detection;
  }
  return RenameDetection::Renames;
}

std::expected<void, std::string> find_renames(git_diff* diff, RenameDetection detection) {
  if (detection == RenameDetection::None) return {};
  git_diff_find_options find = GIT_DIFF_FIND_OPTIONS_INIT;
  // Flags left at zero would make libgit2 consult diff.renames itself, so the choice is always
  // spelled out.
  find.flags = GIT_DIFF_FIND_RENAMES;
  if (detection == RenameDetection::Copies) find.flags |= GIT_DIFF_FIND_COPIES;
  if (int code = git_diff_find_similar(diff, &find); code != 0) return std::unexpected(libgit2_error(code));
  return {};
}

}  // namespace vyr
