#pragma once

// The repository handles of a status walk, kept between walks: reading the index and HEAD's
// trees again would cost more than the walk's share of the work tree.

#include <git2.h>

#include <deque>
#include <expected>
#include <optional>
#include <string>

#include "git/libgit2.hpp"

namespace vyr {

// One repository handle per part of a walk (used by one thread at a time); the first one's index
// is the one every part is compared against. A deque, so that a handle stays where it is while
// the walk adds handles for more parts.
using WalkHandles = std::deque<GitRepository>;

// Where a repository's handles open it: its git folder and its work tree, taken once from the
// caller's handle so that threads never touch that handle.
struct RepositoryPlace {
  std::string git_folder;
  std::optional<std::string> work_tree;
};

RepositoryPlace repository_place(git_repository* repo);

// The handles of the last walk of `place`'s repository, none when there are none (a walk
// running meanwhile opens its own).
WalkHandles take_walk_handles(const RepositoryPlace& place);

// Opens `handle` when it is null.
std::expected<void, std::string> open_walk_handle(const RepositoryPlace& place, GitRepository& handle);

// The index of `handle` as it is on disk now, read in by the calling thread; `handle` is opened
// first when it is null.
std::expected<git_index*, std::string> walk_index(const RepositoryPlace& place, GitRepository& handle);

// Keeps the handles for the next walk of the same repository; the handles of the least recently
// walked repositories are closed beyond a few.
void keep_walk_handles(const RepositoryPlace& place, WalkHandles handles);

}  // namespace vyr
