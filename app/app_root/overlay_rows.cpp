// The finder's candidates, and the rows of the shown overlay: counted afresh by every caller so a
// row index always refers to the list of that moment, and what Enter does with the selected row.

#include <algorithm>

#include "app_root/app_root.hpp"
#include "app_root/workspace_paths.hpp"

namespace vyr {

const std::vector<fuzzy::FinderCandidate>& AppRoot::file_finder_candidates() const {
  FinderCache& cache = finder_cache_;
  const auto& entries = workspace.entries;
  auto recent = recent_files.files_for(path_to_slash_string(root));
  const bool same_git = git_status ? cache.git_files && *cache.git_files == git_status->files : !cache.git_files;
  if (cache.entries == entries.data() && cache.entry_count == entries.size() &&
      cache.scan_generation == scan_generation && std::ranges::equal(cache.recent, recent) && same_git) {
    return cache.candidates;
  }
  cache.entries = entries.data();
  cache.entry_count = entries.size();
  cache.scan_generation = scan_generation;
  cache.recent.assign(recent.begin(), recent.end());
  cache.git_files.reset();
  if (git_status) cache.git_files = git_status->files;
  // Files the ignore rules leave out are listed for the explorer, but the finder offers only what the scan walked,
  // as many as the workspace's file count.
  std::vector<std::string_view> files;
  for (const auto& entry : entries) {
    if (entry.is_file && !entry.excluded) files.push_back(entry.path);
  }
  const auto is_hot = [this](std::string_view path) {
    return git_status && git_status->files.contains(std::string(path));
  };
  cache.candidates = fuzzy::finder_candidates(files, recent, is_hot);
  ++cache.version;
  return cache.candidates;
}

const fuzzy::FinderSearch& AppRoot::file_finder_search(std::string_view query) const {
  const auto& candidates = file_finder_candidates();
  finder_cache_.search.update(query, candidates, finder_cache_.version, kFinderRowLimit);
  return finder_cache_.search;
}

uint64_t AppRoot::overlay_row_count() const {
  return std::visit(
      [this](const auto& shown) -> uint64_t {
        if constexpr (HasRows<std::remove_cvref_t<decltype(shown)>>) {
          return shown.row_count(*this);
        } else {
          return 0;
        }
      },
      overlay);
}

uint64_t AppRoot::clamp_overlay_selection() {
  const uint64_t n = overlay_row_count();
  const uint64_t last = n == 0 ? 0 : n - 1;
  std::visit(
      [last](auto& shown) {
        if constexpr (HasRows<std::remove_cvref_t<decltype(shown)>>) shown.row = std::min(shown.row, last);
      },
      overlay);
  return n;
}

void AppRoot::confirm_overlay_row() {
  // Confirming may close the overlay, which ends the object confirming.
  std::visit(
      [this](auto& shown) {
        if constexpr (requires { shown.confirm(*this); }) shown.confirm(*this);
      },
      overlay);
}

}  // namespace vyr
