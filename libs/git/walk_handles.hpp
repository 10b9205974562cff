#pragma once

// The repository handles of a status walk, kept between walks: reading the index and HEAD's
// trees again would cost more than the walk's share of the work tree.

#include <git2.h>

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "git/libgit2.hpp"

namespace vyr {

// The index, read once and only read by the threads, and one repository handle per thread (a
// handle is never used by two threads at once), each comparing against that index.
struct WalkHandles {
  GitIndex index;
  std::vector<GitRepository> threads;
};

// The handles for walking `repo`, with the index as it is on disk now: the last walk's handles of
// the same repository when there are any (a walk running meanwhile opens its own), new ones
// otherwise.
std::expected<WalkHandles, std::string> take_walk_handles(git_repository* repo);

// Opens thread handles up to `threads`.
std::expected<void, std::string> add_thread_handles(git_repository* repo, WalkHandles& handles, size_t threads);

// Keeps the handles of `repo` for its next walk; the handles of the least recently walked
// repositories are closed beyond a few.
void keep_walk_handles(git_repository* repo, WalkHandles handles);

}  // namespace vyr
