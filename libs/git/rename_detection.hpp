#pragma once

// Which changes between HEAD and the index git status pairs as renames or copies: what the
// repository's configuration says, as git reads it.

#include <git2.h>

#include <expected>
#include <string>

namespace vyr {

enum class RenameDetection { None, Renames, Copies };

// status.renames, else diff.renames: false pairs nothing, "copies" (or "copy") renames and copies,
// anything else (and no setting) renames.
RenameDetection status_rename_detection(git_repository* repo);

// Pairs the additions of `diff` with their sources as `detection` says: a deleted file for a
// rename, a changed one for a copy.
std::expected<void, std::string> find_renames(git_diff* diff, RenameDetection detection);

}  // namespace vyr
