#include "git/status_walk.hpp"

#include <git2/sys/repository.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <latch>
#include <optional>
#include <set>
#include <span>
#include <thread>
#include <vector>

#include "git/index_file.hpp"
#include "git/libgit2.hpp"
#include "git/rename_detection.hpp"
#include "git/walk_handles.hpp"
#include "git/walk_paths.hpp"

namespace vyr {

namespace {

namespace fs = std::filesystem;
using enum FileStatus;

FileStatus merged(FileStatus existing, FileStatus incoming) {
  if (existing == Conflicted || incoming == Conflicted) return Conflicted;
  if (incoming == Added || incoming == Deleted) {
    if (existing == Other) return incoming;
    if (existing == incoming) return existing;
    if (existing == Added || existing == Modified || existing == Deleted) return Modified;
    return existing;  // Renamed, Copied, TypeChanged
  }
  for (FileStatus change : {Modified, Renamed, Copied, TypeChanged}) {
    if (existing == change || incoming == change) return change;
  }
  return existing == Other ? incoming : existing;
}

// The status of one change between HEAD and the index, as git status letters it: a rename or a
// copy keeps its letter whether or not its content changed too.
std::optional<FileStatus> index_status(git_delta_t status) {
  switch (status) {
    case GIT_DELTA_ADDED:
      return Added;
    case GIT_DELTA_COPIED:
      return Copied;
    case GIT_DELTA_DELETED:
      return Deleted;
    case GIT_DELTA_MODIFIED:
      return Modified;
    case GIT_DELTA_RENAMED:
      return Renamed;
    case GIT_DELTA_TYPECHANGE:
      return TypeChanged;
    case GIT_DELTA_CONFLICTED:
      return Conflicted;
    default:
      return std::nullopt;
  }
}

// The status of one change between the index and the work tree. Like git status, nothing is
// paired here: a file deleted beside an untracked one of the same content stays a deletion.
std::optional<FileStatus> work_tree_status(git_delta_t status) {
  switch (status) {
    case GIT_DELTA_ADDED:
    case GIT_DELTA_UNTRACKED:
      return Added;
    case GIT_DELTA_UNREADABLE:
      return Other;
    case GIT_DELTA_DELETED:
      return Deleted;
    case GIT_DELTA_MODIFIED:
      return Modified;
    case GIT_DELTA_TYPECHANGE:
      return TypeChanged;
    case GIT_DELTA_CONFLICTED:
      return Conflicted;
    default:
      return std::nullopt;
  }
}

// The path's bytes as the repository holds them, whatever their encoding: the map's keys name
// files on disk, and only what draws them decodes them.
std::string delta_path(const git_diff_delta& delta) {
  const char* path = delta.new_file.path != nullptr ? delta.new_file.path : delta.old_file.path;
  return path == nullptr ? std::string() : std::string(path);
}

void merge_status(PathStatusMap& map, const git_diff_delta& delta, std::optional<FileStatus> status) {
  if (status) merge_path_status(map, delta_path(delta), *status);
}

// An intent-to-add entry holds no content yet: the library reports it as a new index entry that
// the work tree modifies, git as one addition in the work tree.
bool is_intent_to_add(git_index* index, const git_diff_delta& work_tree_delta) {
  if (work_tree_delta.status != GIT_DELTA_MODIFIED) return false;
  const git_index_entry* found = git_index_get_bypath(index, work_tree_delta.new_file.path, 0);
  return found != nullptr && (found->flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD) != 0;
}

// --- Cutting the work tree into parts -------------------------------------------------------

// A path of the work tree that one part compares whole, with the number of tracked paths in it.
struct PartUnit {
  std::string path;
  size_t weight = 0;
};

// Cuts the work tree into units along folder lines, so that every path that HEAD, the index or
// the work tree holds lies in exactly one unit.
class UnitCutter {
 public:
  UnitCutter(git_repository* repo, const fs::path& work_tree, size_t limit)
      : repo_(repo), work_tree_(work_tree), limit_(limit) {}

  // The children of `folder` (empty or ending in "/"), folders with more than `limit` tracked
  // paths cut further. `paths` are the index's paths inside `folder`, sorted; what HEAD's tree of
  // the folder and its listing on disk hold besides (paths deleted from the index, untracked
  // files) are units of their own.
  void add_children(std::span<const std::string_view> paths, const std::string& folder, git_tree* head_folder) {
    std::set<std::string, std::less<>> known;
    for (const ChildPaths& child : child_paths(paths, folder.size())) {
      // A name met again (a file and a folder of that name) is covered by its first unit.
      if (!known.emplace(child.name).second) continue;
      std::string path = folder + std::string(child.name);
      if (child.folder && child.paths.size() > limit_) {
        GitTree sub = child_tree(head_folder, child.name);
        add_children(child.paths, path + "/", sub.get());
      } else {
        units_.push_back({std::move(path), child.paths.size()});
      }
    }
    const size_t count = head_folder != nullptr ? git_tree_entrycount(head_folder) : 0;
    for (size_t i = 0; i < count; ++i)
      add_if_new(known, folder, git_tree_entry_name(git_tree_entry_byindex(head_folder, i)));
    std::error_code error;
    fs::directory_iterator it(work_tree_ / folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error))
      add_if_new(known, folder, it->path().filename().string());
  }

  std::vector<PartUnit> take_units() { return std::move(units_); }

 private:
  void add_if_new(std::set<std::string, std::less<>>& known, const std::string& folder, std::string_view name) {
    if (name != ".git" && known.emplace(name).second) units_.push_back({folder + std::string(name), 1});
  }

  // HEAD's tree of a sub-folder; none when HEAD has no such folder.
  GitTree child_tree(git_tree* folder, std::string_view name) {
    if (folder == nullptr) return nullptr;
    const git_tree_entry* entry = git_tree_entry_byname(folder, std::string(name).c_str());
    git_tree* child = nullptr;
    if (entry == nullptr || git_tree_entry_type(entry) != GIT_OBJECT_TREE ||
        git_tree_lookup(&child, repo_, git_tree_entry_id(entry)) != 0)
      return nullptr;
    return GitTree(child);
  }

  git_repository* repo_;
  const fs::path& work_tree_;
  size_t limit_;
  std::vector<PartUnit> units_;
};

// The paths of each part; one empty part (the whole tree) when there is nothing to cut. `paths`
// are the index's, sorted.
std::vector<std::vector<std::string>> work_tree_parts(git_repository* repo, std::span<const std::string_view> paths,
                                                      const std::optional<git_oid>& head_tree,
                                                      const fs::path& work_tree, size_t limit) {
  if (limit == 0 || paths.size() <= limit) return {{}};
  GitTree root;
  git_tree* raw_root = nullptr;
  if (head_tree && git_tree_lookup(&raw_root, repo, &*head_tree) == 0) root.reset(raw_root);
  UnitCutter cutter(repo, work_tree, limit);
  cutter.add_children(paths, "", root.get());
  std::vector<std::vector<std::string>> parts(1);
  size_t weight = 0;
  for (PartUnit& unit : cutter.take_units()) {
    if (weight >= limit) {
      parts.emplace_back();
      weight = 0;
    }
    parts.back().push_back(std::move(unit.path));
    weight += unit.weight;
  }
  if (parts.size() == 1) parts.front().clear();
  return parts;
}

// What one part compares, each side as path lists the library walks right: one empty list is the
// whole tree, no list nothing at all.
struct PartLists {
  std::vector<std::vector<std::string>> index;
  std::vector<std::vector<std::string>> work_tree;
};

// `unlike_head`: where the index may differ from HEAD, none when that is not known.
std::vector<PartLists> part_lists(const std::vector<std::vector<std::string>>& parts,
                                  const std::optional<std::vector<std::string>>& unlike_head) {
  std::vector<PartLists> lists;
  for (const std::vector<std::string>& part : parts) {
    PartLists& part_lists = lists.emplace_back();
    part_lists.work_tree = part.empty() ? std::vector<std::vector<std::string>>(1) : walkable_path_lists(part);
    if (!unlike_head) {
      part_lists.index = part_lists.work_tree;
    } else if (std::vector<std::string> within = paths_within(part, *unlike_head); !within.empty()) {
      part_lists.index = walkable_path_lists(std::move(within));
    }
  }
  return lists;
}

// --- Comparing the parts on several threads -------------------------------------------------

using DiffResult = std::expected<GitDiff, std::string>;  // a null diff when nothing was compared

struct DiffInputs {
  git_index* index;
  std::optional<git_oid> head_tree;  // none on an unborn branch: everything in the index is new
};

git_diff_options diff_options(const std::vector<std::string>& paths, std::vector<char*>& strings) {
  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  options.flags = GIT_DIFF_INCLUDE_TYPECHANGE | GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_RECURSE_UNTRACKED_DIRS |
                  GIT_DIFF_INCLUDE_UNREADABLE;
  if (!paths.empty()) {
    // Exact paths: the library then skips the folders of other parts instead of matching globs,
    // and never loads HEAD's trees of folders left out.
    options.flags |= GIT_DIFF_DISABLE_PATHSPEC_MATCH;
    for (const std::string& path : paths) strings.push_back(const_cast<char*>(path.c_str()));
    options.pathspec = {strings.data(), strings.size()};
  }
  return options;
}

// One comparison per list, joined.
template <class Compare>
DiffResult compare_lists(const std::vector<std::vector<std::string>>& lists, Compare compare) {
  GitDiff joined;
  for (const std::vector<std::string>& list : lists) {
    std::vector<char*> strings;
    git_diff_options options = diff_options(list, strings);
    git_diff* diff = nullptr;
    if (int code = compare(&diff, options); code != 0) return std::unexpected(libgit2_error(code));
    if (!joined) {
      joined.reset(diff);
      continue;
    }
    GitDiff part(diff);
    if (int code = git_diff_merge(joined.get(), part.get()); code != 0) return std::unexpected(libgit2_error(code));
  }
  return joined;
}

DiffResult head_to_index(git_repository* repo, const DiffInputs& inputs, const PartLists& lists) {
  if (lists.index.empty()) return GitDiff();
  GitTree tree;
  if (inputs.head_tree) {
    git_tree* raw = nullptr;
    if (int code = git_tree_lookup(&raw, repo, &*inputs.head_tree); code != 0)
      return std::unexpected(libgit2_error(code));
    tree.reset(raw);
  }
  return compare_lists(lists.index, [&](git_diff** diff, const git_diff_options& options) {
    return git_diff_tree_to_index(diff, repo, tree.get(), inputs.index, &options);
  });
}

DiffResult index_to_work_tree(git_repository* repo, const DiffInputs& inputs, const PartLists& lists) {
  return compare_lists(lists.work_tree, [&](git_diff** diff, const git_diff_options& options) {
    return git_diff_index_to_workdir(diff, repo, inputs.index, &options);
  });
}

// Both comparisons of one part: HEAD with the index, the index with the work tree.
struct PartDiffs {
  DiffResult index = std::unexpected("not compared");
  DiffResult work_tree = std::unexpected("not compared");
};

// One side of every part as one diff, so that renames can be found across parts; a null diff
// when no part compared anything on that side.
std::expected<GitDiff, std::string> joined_diff(std::span<PartDiffs> parts, DiffResult PartDiffs::*side) {
  GitDiff joined;
  for (PartDiffs& part : parts) {
    if (!(part.*side)) return std::unexpected((part.*side).error());
    GitDiff& diff = *(part.*side);
    if (!diff) continue;
    if (!joined) {
      joined = std::move(diff);
    } else if (int code = git_diff_merge(joined.get(), diff.get()); code != 0) {
      return std::unexpected(libgit2_error(code));
    }
  }
  return joined;
}

// The changes in a joined diff; a null one has none.
size_t delta_count(git_diff* diff) { return diff == nullptr ? 0 : git_diff_num_deltas(diff); }

// HEAD's tree; none on an unborn branch, where everything in the index is new.
std::expected<std::optional<git_oid>, std::string> head_tree_id(git_repository* repo) {
  git_reference* raw_head = nullptr;
  int code = git_repository_head(&raw_head, repo);
  if (code == GIT_ENOTFOUND || code == GIT_EUNBORNBRANCH) return std::nullopt;
  if (code != 0) return std::unexpected(libgit2_error(code));
  GitReference head(raw_head);
  git_object* raw_tree = nullptr;
  if (code = git_reference_peel(&raw_tree, head.get(), GIT_OBJECT_TREE); code != 0)
    return std::unexpected(libgit2_error(code));
  GitObject tree(raw_tree);
  return *git_object_id(tree.get());
}

// What every thread of a walk follows.
struct WalkPlan {
  std::optional<git_oid> head_tree;
  std::vector<PartLists> parts;
};

// A plan from the index's paths and where the index may differ from HEAD (`unlike_head` finds that
// for HEAD's tree).
template <class UnlikeHeadOf>
std::expected<WalkPlan, std::string> plan_walk(git_repository* repo, std::span<const std::string_view> paths,
                                               const WalkSplit& split, UnlikeHeadOf unlike_head) {
  auto head_tree = head_tree_id(repo);
  if (!head_tree) return std::unexpected(head_tree.error());
  auto work_tree = work_tree_folder(repo);
  const auto parts = work_tree_parts(repo, paths, *head_tree, *work_tree, split.paths_per_part);
  const auto unlike = *head_tree ? unlike_head(**head_tree) : std::nullopt;
  return WalkPlan{.head_tree = *head_tree, .parts = part_lists(parts, unlike)};
}

// The plan from the library's index.
std::expected<WalkPlan, std::string> plan_from_index(git_repository* repo, git_index* index, const WalkSplit& split) {
  return plan_walk(repo, index_paths(index), split,
                   [&](const git_oid& head_tree) { return paths_unlike_head(repo, index, head_tree); });
}

// A plan made from the index file while the library reads it, with the checksum of the file it
// was made from.
struct FilePlan {
  std::expected<WalkPlan, std::string> plan = std::unexpected("not planned");
  git_oid checksum{};
};

FilePlan plan_from_file(git_repository* repo, const RepositoryPlace& place, const WalkSplit& split) {
  auto file = read_index_file(place.git_folder + "index");
  if (!file) return {};
  return {.plan = plan_walk(repo, file->paths, split,
                            [&](const git_oid& head_tree) { return paths_unlike_head(repo, *file, head_tree); }),
          .checksum = file->checksum};
}

// The file's plan when it was made from the file the library read, which folds no case.
bool plan_fits(const FilePlan& file_plan, git_index* index) {
  return file_plan.plan && index_follows_file(index, file_plan.checksum);
}

// The comparisons of every part on `threads` threads (the calling thread is thread 0), part p
// with handle p, opened for it when missing. A handle keeps what the library cached while it
// compared (ignore and attribute files, trees), so that a part is compared by the same handle
// from walk to walk: each handle's caches then hold its own folders' files, and no handle comes
// to hold the whole tree's. The calling thread reads the index (with handle 0) while the helpers
// open the first handles. On a repository's first walk the first helper meanwhile plans the walk
// from the index file; a later walk, whose first handle holds the index already, plans from that
// index (re-read only when the file changed) instead of reading the whole file again. The calling
// thread also plans from its index when the file has changed since the helper read it. Every
// handle then compares against that one index, which comparing only reads: a handle opened by
// this walk is given it as its own, or the library would read the index file again for it on its
// first comparison.
struct WalkRun {
  std::expected<WalkPlan, std::string> plan = std::unexpected("not planned");
  git_index* index = nullptr;
  std::vector<PartDiffs> diffs;
};

// The handle of a part, opened and given the walk's index when it is new.
std::expected<git_repository*, std::string> part_handle(const RepositoryPlace& place, GitRepository& handle,
                                                        git_index* index) {
  const bool opened_now = !handle;
  if (auto opened = open_walk_handle(place, handle); !opened) return std::unexpected(opened.error());
  if (opened_now) {
    if (int code = git_repository_set_index(handle.get(), index); code != 0) {
      handle.reset();  // not left without the walk's index for the next walk
      return std::unexpected(libgit2_error(code));
    }
  }
  return handle.get();
}

WalkRun run_walk(git_repository* repo, const RepositoryPlace& place, WalkHandles& handles, size_t threads,
                 const WalkSplit& split) {
  WalkRun run;
  std::atomic<size_t> next{0};
  auto take_parts = [&] {
    const DiffInputs inputs{.index = run.index, .head_tree = run.plan->head_tree};
    for (size_t part = next++; part < run.plan->parts.size(); part = next++) {
      auto handle = part_handle(place, handles[part], run.index);
      if (!handle) {
        run.diffs[part] = {.index = std::unexpected(handle.error()), .work_tree = std::unexpected(handle.error())};
        continue;
      }
      run.diffs[part].index = head_to_index(*handle, inputs, run.plan->parts[part]);
      run.diffs[part].work_tree = index_to_work_tree(*handle, inputs, run.plan->parts[part]);
    }
  };
  handles.resize(std::max(handles.size(), threads));
  const bool plan_from_the_file = !handles.front();
  std::vector<char> opened_now(threads, false);
  FilePlan file_plan;
  std::latch opened(static_cast<std::ptrdiff_t>(threads - 1)), planned(1);
  std::vector<std::jthread> helpers;
  for (size_t t = 1; t < threads; ++t) {
    helpers.emplace_back([&, t] {
      opened_now[t] = !handles[t];
      // A handle that does not open now is tried again by the thread that takes its part.
      (void)open_walk_handle(place, handles[t]);
      if (t == 1 && plan_from_the_file) file_plan = plan_from_file(repo, place, split);
      opened.count_down();
      planned.wait();
      if (run.plan) take_parts();
    });
  }
  auto index = walk_index(place, handles.front());
  opened.wait();
  if (!index)
    run.plan = std::unexpected(index.error());
  else if (plan_fits(file_plan, *index))
    run.plan = std::move(file_plan.plan);
  else
    run.plan = plan_from_index(repo, *index, split);
  if (run.plan) {
    run.index = *index;
    run.diffs.resize(run.plan->parts.size());
    // The helpers wait meanwhile; a deque's elements stay where they are as it grows.
    handles.resize(std::max(handles.size(), run.plan->parts.size()));
    for (size_t t = 1; t < threads; ++t) {
      if (handles[t] && opened_now[t] && git_repository_set_index(handles[t].get(), run.index) != 0) handles[t].reset();
    }
  }
  planned.count_down();
  if (run.plan) take_parts();
  helpers.clear();  // joins them
  return run;
}

// The statuses of both comparisons, found with `handles` on `threads` threads.
std::expected<PathStatusMap, std::string> walk_with(git_repository* repo, const RepositoryPlace& place,
                                                    WalkHandles& handles, size_t threads, const WalkSplit& split) {
  WalkRun run = run_walk(repo, place, handles, threads, split);
  if (!run.plan) return std::unexpected(run.plan.error());
  auto index_diff = joined_diff(run.diffs, &PartDiffs::index);
  if (!index_diff) return std::unexpected(index_diff.error());
  if (*index_diff) {
    if (auto found = find_renames(index_diff->get(), status_rename_detection(repo)); !found)
      return std::unexpected(found.error());
  }
  auto work_tree_diff = joined_diff(run.diffs, &PartDiffs::work_tree);
  if (!work_tree_diff) return std::unexpected(work_tree_diff.error());
  PathStatusMap map;
  for (size_t i = 0; i < delta_count(index_diff->get()); ++i) {
    const git_diff_delta& delta = *git_diff_get_delta(index_diff->get(), i);
    merge_status(map, delta, index_status(delta.status));
  }
  for (size_t i = 0; i < delta_count(work_tree_diff->get()); ++i) {
    const git_diff_delta& delta = *git_diff_get_delta(work_tree_diff->get(), i);
    merge_status(map, delta, is_intent_to_add(run.index, delta) ? Added : work_tree_status(delta.status));
  }
  return map;
}

std::expected<PathStatusMap, std::string> walk(git_repository* repo, std::optional<WalkSplit> given) {
  if (!work_tree_folder(repo))
    return std::unexpected("cannot status. This operation is not allowed against bare repositories.");
  const RepositoryPlace place = repository_place(repo);
  WalkHandles handles = take_walk_handles(place);
  const WalkProcessors processors = handles.empty() ? WalkProcessors::Any : WalkProcessors::Idle;
  const WalkSplit split =
      given.value_or(default_walk_split(index_file_entry_count(place.git_folder + "index"), processors));
  auto map = walk_with(repo, place, handles, std::max<size_t>(split.threads, 1), split);
  // After a failure nothing is kept: the next walk starts afresh.
  if (map) keep_walk_handles(place, std::move(handles));
  return map;
}

}  // namespace

void merge_path_status(PathStatusMap& map, const std::string& path, FileStatus status) {
  auto [it, inserted] = map.try_emplace(path, status);
  if (!inserted) it->second = merged(it->second, status);
}

WalkSplit default_walk_split(size_t tracked_paths, WalkProcessors processors) {
  constexpr size_t kSmallIndex = 4'000;
  constexpr size_t kMostThreads = 8;
  const double cores = std::thread::hardware_concurrency();
  double load = 0;
  if (processors == WalkProcessors::Idle && ::getloadavg(&load, 1) != 1) load = cores;
  const double spare = cores - load - 1;
  const size_t threads = spare < 1 ? 1 : std::min(static_cast<size_t>(spare), kMostThreads);
  if (tracked_paths <= kSmallIndex || threads == 1 || (git_libgit2_features() & GIT_FEATURE_THREADS) == 0) return {};
  return {.threads = threads, .paths_per_part = std::max<size_t>(tracked_paths / (kMostThreads * 3), 500)};
}

std::expected<PathStatusMap, std::string> status_walk(git_repository* repo) { return walk(repo, std::nullopt); }

std::expected<PathStatusMap, std::string> status_walk(git_repository* repo, WalkSplit split) {
  return walk(repo, split);
}

}  // namespace vyr
