#include "git/status.hpp"

#include <algorithm>
#include <array>

#include "base/utf8.hpp"
#include "git/libgit2.hpp"
#include "git/readers.hpp"
#include "git/runner.hpp"
#include "git/working_tree_diff.hpp"

namespace vyr {

namespace {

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

struct FlagStatus {
  unsigned flag;
  FileStatus status;
};

constexpr std::array<FlagStatus, 5> kIndexFlags{{
    {GIT_STATUS_INDEX_NEW, Added},
    {GIT_STATUS_INDEX_DELETED, Deleted},
    {GIT_STATUS_INDEX_MODIFIED, Modified},
    {GIT_STATUS_INDEX_RENAMED, Renamed},
    {GIT_STATUS_INDEX_TYPECHANGE, TypeChanged},
}};

constexpr std::array<FlagStatus, 7> kWorkTreeFlags{{
    {GIT_STATUS_CONFLICTED, Conflicted},
    {GIT_STATUS_WT_DELETED, Deleted},
    {GIT_STATUS_WT_TYPECHANGE, TypeChanged},
    {GIT_STATUS_WT_MODIFIED, Modified},
    {GIT_STATUS_WT_RENAMED, Renamed},
    {GIT_STATUS_WT_NEW, Added},
    {GIT_STATUS_WT_UNREADABLE, Other},
}};

std::string delta_path(const git_diff_delta* delta) {
  const char* path = delta->new_file.path != nullptr ? delta->new_file.path : delta->old_file.path;
  std::string text = utf8_lossy(path == nullptr ? "" : path);
  std::ranges::replace(text, '\\', '/');
  return text;
}

// An intent-to-add entry holds no content yet: the library reports it as a new index entry that
// the work tree modifies, git as one addition in the work tree.
bool is_intent_to_add(git_index* index, const git_status_entry& entry) {
  if (index == nullptr || entry.index_to_workdir == nullptr || (entry.status & GIT_STATUS_WT_MODIFIED) == 0)
    return false;
  const git_index_entry* found = git_index_get_bypath(index, entry.index_to_workdir->new_file.path, 0);
  return found != nullptr && (found->flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD) != 0;
}

void merge_entry(PathStatusMap& map, const git_status_entry& entry, git_index* index) {
  const git_diff_delta* index_delta = entry.head_to_index;
  const git_diff_delta* work_delta = entry.index_to_workdir != nullptr ? entry.index_to_workdir : index_delta;
  if (is_intent_to_add(index, entry)) {
    merge_path_status(map, delta_path(work_delta), Added);
    return;
  }
  if (index_delta != nullptr) {
    for (const FlagStatus& f : kIndexFlags) {
      if ((entry.status & f.flag) != 0) merge_path_status(map, delta_path(index_delta), f.status);
    }
  }
  if (work_delta != nullptr) {
    for (const FlagStatus& f : kWorkTreeFlags) {
      if ((entry.status & f.flag) != 0) merge_path_status(map, delta_path(work_delta), f.status);
    }
  }
}

std::optional<uint64_t> strict_count(std::string_view token) {
  if (token.empty() || !std::ranges::all_of(token, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  CountFields field(token);
  return field.next();
}

std::vector<std::string_view> white_space_tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  size_t i = 0;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (i < text.size()) {
    while (i < text.size() && space(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !space(text[i])) ++i;
    if (i > start) tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

}  // namespace

void merge_path_status(PathStatusMap& map, const std::string& path, FileStatus status) {
  auto [it, inserted] = map.try_emplace(path, status);
  if (!inserted) it->second = merged(it->second, status);
}

std::expected<PathStatusMap, std::string> status_walk(git_repository* repo) {
  git_status_options options = GIT_STATUS_OPTIONS_INIT;
  options.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
  options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS |
                  GIT_STATUS_OPT_RENAMES_HEAD_TO_INDEX | GIT_STATUS_OPT_RENAMES_INDEX_TO_WORKDIR |
                  GIT_STATUS_OPT_INCLUDE_UNREADABLE;
  git_status_list* raw = nullptr;
  if (int code = git_status_list_new(&raw, repo, &options); code != 0) return std::unexpected(libgit2_error(code));
  GitStatusList list(raw);
  git_index* raw_index = nullptr;
  GitIndex index(git_repository_index(&raw_index, repo) == 0 ? raw_index : nullptr);
  PathStatusMap map;
  const size_t count = git_status_list_entrycount(list.get());
  for (size_t i = 0; i < count; ++i) {
    if (const git_status_entry* entry = git_status_byindex(list.get(), i)) merge_entry(map, *entry, index.get());
  }
  return map;
}

std::string branch_label(git_repository* repo) {
  git_reference* raw = nullptr;
  if (git_reference_lookup(&raw, repo, "HEAD") != 0) return "detached";
  GitReference head(raw);
  const char* target = git_reference_symbolic_target(head.get());
  constexpr std::string_view kHeads = "refs/heads/";
  if (target == nullptr || !std::string_view(target).starts_with(kHeads)) return "detached";
  return utf8_lossy(std::string_view(target).substr(kHeads.size()));
}

std::optional<std::pair<uint64_t, uint64_t>> upstream_distance(const std::filesystem::path& work_tree) {
  auto output = run_git_direct(work_tree, {"rev-list", "--left-right", "--count", "HEAD...@{u}"});
  if (!output || !output->status.success() || !is_valid_utf8(output->stdout_text)) return std::nullopt;
  std::vector<std::string_view> tokens = white_space_tokens(output->stdout_text);
  if (tokens.size() < 2) return std::nullopt;
  auto ahead = strict_count(tokens[0]);
  auto behind = strict_count(tokens[1]);
  if (!ahead || !behind) return std::nullopt;
  return std::pair{*ahead, *behind};
}

RepositorySummary read_repository_summary(const std::filesystem::path& workspace_root) {
  RepositorySummary summary;
  auto repo = discover_repository(workspace_root);
  if (!repo) return summary;
  auto walk = status_walk(repo->get());
  if (walk) {
    GitStatus status{.branch = branch_label(repo->get()), .files = *walk};
    summary.status = std::move(status);
  }
  // The totals diff HEAD against the work tree over the walk's paths (the paths changed between
  // HEAD and HEAD add none), so one walk serves both; without a walk they stay 0.
  auto entries = walk ? working_tree_diff_of_walk(repo->get(), *walk) : std::unexpected(walk.error());
  if (entries) {
    for (const DiffFile& file : *entries) {
      summary.added += file.added;
      summary.removed += file.removed;
    }
  }
  if (auto work_tree = work_tree_folder(repo->get())) summary.ahead_behind = upstream_distance(*work_tree);
  return summary;
}

}  // namespace vyr
