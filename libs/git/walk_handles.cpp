#include "git/walk_handles.hpp"

#include <deque>
#include <mutex>
#include <string_view>
#include <utility>

namespace vyr {

namespace {

constexpr size_t kKeptRepositories = 4;

std::string repository_key(const RepositoryPlace& place) {
  return place.git_folder + '\n' + place.work_tree.value_or("");
}

class KeptHandles {
 public:
  WalkHandles take(const std::string& key) {
    std::lock_guard lock(mutex_);
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (it->first != key) continue;
      WalkHandles handles = std::move(it->second);
      kept_.erase(it);
      return handles;
    }
    return {};
  }

  void keep(std::string key, WalkHandles handles) {
    std::lock_guard lock(mutex_);
    kept_.emplace_back(std::move(key), std::move(handles));
    while (kept_.size() > kKeptRepositories) kept_.pop_front();
  }

 private:
  std::mutex mutex_;
  std::deque<std::pair<std::string, WalkHandles>> kept_;  // least recently walked first
};

KeptHandles& kept_handles() {
  static KeptHandles kept;
  return kept;
}

std::expected<GitRepository, std::string> open_handle(const RepositoryPlace& place) {
  git_repository* raw = nullptr;
  if (int code = git_repository_open(&raw, place.git_folder.c_str()); code != 0)
    return std::unexpected(libgit2_error(code));
  GitRepository handle(raw);
  // A work tree set apart from the repository folder (by configuration or by the caller) is set
  // again; setting an equal one would leak in the library.
  const char* found = git_repository_workdir(handle.get());
  if (place.work_tree && (found == nullptr || std::string_view(found) != *place.work_tree)) {
    if (int code = git_repository_set_workdir(handle.get(), place.work_tree->c_str(), 0); code != 0)
      return std::unexpected(libgit2_error(code));
  }
  return handle;
}

}  // namespace

RepositoryPlace repository_place(git_repository* repo) {
  const char* work_tree = git_repository_workdir(repo);
  return {.git_folder = git_repository_path(repo),
          .work_tree = work_tree != nullptr ? std::optional<std::string>(work_tree) : std::nullopt};
}

WalkHandles take_walk_handles(const RepositoryPlace& place) { return kept_handles().take(repository_key(place)); }

std::expected<void, std::string> open_walk_handle(const RepositoryPlace& place, GitRepository& handle) {
  if (handle) return {};
  auto opened = open_handle(place);
  if (!opened) return std::unexpected(opened.error());
  handle = std::move(*opened);
  return {};
}

std::expected<git_index*, std::string> walk_index(const RepositoryPlace& place, GitRepository& handle) {
  if (auto opened = open_walk_handle(place, handle); !opened) return std::unexpected(opened.error());
  // The handle's own index, read with case folding and file modes as the configuration says; the
  // handle keeps it, so an unchanged file is not read again on the next walk.
  git_index* raw = nullptr;
  if (int code = git_repository_index(&raw, handle.get()); code != 0) return std::unexpected(libgit2_error(code));
  GitIndex reference(raw);
  if (int code = git_index_read(raw, 0); code != 0) return std::unexpected(libgit2_error(code));
  return raw;
}

void keep_walk_handles(const RepositoryPlace& place, WalkHandles handles) {
  kept_handles().keep(repository_key(place), std::move(handles));
}

}  // namespace vyr
