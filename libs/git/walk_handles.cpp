#include "git/walk_handles.hpp"

#include <git2/sys/repository.h>

#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace vyr {

namespace {

constexpr size_t kKeptRepositories = 4;

std::string repository_key(git_repository* repo) {
  const char* work_tree = git_repository_workdir(repo);
  return std::string(git_repository_path(repo)) + '\n' + (work_tree != nullptr ? work_tree : "");
}

class KeptHandles {
 public:
  std::optional<WalkHandles> take(const std::string& key) {
    std::lock_guard lock(mutex_);
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (it->first != key) continue;
      WalkHandles handles = std::move(it->second);
      kept_.erase(it);
      return handles;
    }
    return std::nullopt;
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

std::expected<GitIndex, std::string> open_index(git_repository* repo) {
  const std::string path = std::string(git_repository_path(repo)) + "index";
  git_index* raw = nullptr;
  if (int code = git_index_open(&raw, path.c_str()); code != 0) return std::unexpected(libgit2_error(code));
  return GitIndex(raw);
}

std::expected<GitRepository, std::string> open_again(git_repository* repo) {
  git_repository* raw = nullptr;
  if (int code = git_repository_open(&raw, git_repository_path(repo)); code != 0)
    return std::unexpected(libgit2_error(code));
  GitRepository copy(raw);
  // A work tree set apart from the repository folder (by configuration or by the caller) is set
  // again; setting an equal one would leak in the library.
  const char* work_tree = git_repository_workdir(repo);
  const char* found = git_repository_workdir(copy.get());
  if (work_tree != nullptr && (found == nullptr || std::string_view(found) != work_tree)) {
    if (int code = git_repository_set_workdir(copy.get(), work_tree, 0); code != 0)
      return std::unexpected(libgit2_error(code));
  }
  return copy;
}

}  // namespace

std::expected<WalkHandles, std::string> take_walk_handles(git_repository* repo) {
  std::optional<WalkHandles> handles = kept_handles().take(repository_key(repo));
  if (handles) {
    if (int code = git_index_read(handles->index.get(), 0); code != 0) return std::unexpected(libgit2_error(code));
  } else {
    auto index = open_index(repo);
    if (!index) return std::unexpected(index.error());
    handles = WalkHandles{.index = std::move(*index), .threads = {}};
  }
  return std::move(*handles);
}

std::expected<void, std::string> add_thread_handles(git_repository* repo, WalkHandles& handles, size_t threads) {
  const bool first = handles.threads.empty();
  while (handles.threads.size() < threads) {
    auto handle = open_again(repo);
    if (!handle) return std::unexpected(handle.error());
    if (int code = git_repository_set_index(handle->get(), handles.index.get()); code != 0)
      return std::unexpected(libgit2_error(code));
    handles.threads.push_back(std::move(*handle));
  }
  // Case folding and file modes as the repository's configuration says.
  if (first) {
    if (int code = git_index_set_caps(handles.index.get(), GIT_INDEX_CAPABILITY_FROM_OWNER); code != 0)
      return std::unexpected(libgit2_error(code));
  }
  return {};
}

void keep_walk_handles(git_repository* repo, WalkHandles handles) {
  kept_handles().keep(repository_key(repo), std::move(handles));
}

}  // namespace vyr
