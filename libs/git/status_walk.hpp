#pragma once

// The repository's status walk: HEAD against the index, the index against the work tree and the
// untracked files (file by file), reported per path.

#include <git2.h>

#include <cstddef>
#include <expected>
#include <map>
#include <string>

#include "git/records.hpp"

namespace vyr {

using PathStatusMap = std::map<std::string, FileStatus>;

// Records one status report for `path`, combined with an earlier report for the same path: a
// conflict wins, additions and deletions over a change make a modification, a rename, copy or
// type change stays, and an "other" takes whatever comes.
void merge_path_status(PathStatusMap& map, const std::string& path, FileStatus status);

// How the work tree's comparison is spread over threads: the tracked paths are cut into parts of
// about `paths_per_part` along folder lines, and up to `threads` threads compare them.
struct WalkSplit {
  size_t threads = 1;
  size_t paths_per_part = 0;  // 0: one part
};

// Which processors a walk's helpers may take.
enum class WalkProcessors {
  // Those idle at the time: a later walk, which finds its handles' indexes and trees already
  // read, stays off a busy machine's processors and so out of the UI thread's way.
  Idle,
  // Any but one, busy or not, as git's own status does: the first walk of a repository reads
  // every index and tree afresh and is what the window waits on before it shows any status; on
  // a busy machine each of its threads still gets its turn.
  Any,
};

// As many threads as `processors` allows less one for the UI thread (at most 8), and parts of a
// size set by the index alone (three for each of the most threads, for balance), so that a part
// covers the same folders from walk to walk however many threads there are; one part on one
// thread for a small index or when no processor is left.
WalkSplit default_walk_split(size_t tracked_paths, WalkProcessors processors);

// HEAD against the index, the index against the work tree and the untracked files, each report
// merged with merge_path_status.
std::expected<PathStatusMap, std::string> status_walk(git_repository* repo);
std::expected<PathStatusMap, std::string> status_walk(git_repository* repo, WalkSplit split);

}  // namespace vyr
