// The window's git: the repository summary read in the background and applied while the
// workspace is still the one it was read for, and the active file's marks and blame job.

#include <filesystem>
#include <limits>
#include <memory>

#include "app_root/app_root.hpp"
#include "git/file_git_info.hpp"
#include "git/status.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

// Stops at the maximum instead of wrapping to 0, where a reused number could make an old job's
// answer look current.
void bump_git_generation(AppRoot& self) {
  if (self.git_generation != std::numeric_limits<uint64_t>::max()) ++self.git_generation;
}

// The new generation makes file jobs started before this summary stale, and the next
// update_file_git_info starts a fresh one even for the same file.
void apply_repository_summary(AppRoot& self, RepositorySummary summary) {
  self.git_status = std::move(summary.status);
  self.git_status_loading = false;
  self.git_added = summary.added;
  self.git_removed = summary.removed;
  self.git_ahead_behind = summary.ahead_behind;
  self.git_work_tree = std::move(summary.work_tree);
  self.git_root_in_work_tree = std::move(summary.root_in_work_tree);
  self.git_head_id = std::move(summary.head_id);
  bump_git_generation(self);
  self.follow_repository_in_diff_screen();
  self.redraw();
}

// The file the job compares: a tab key is relative to the workspace root unless absolute.
fs::path job_file(const fs::path& root, std::string_view key) {
  fs::path path(key);
  return path.is_absolute() ? path : root / path;
}

// The file's own folder: a file inside a submodule or a nested clone belongs to that repository,
// not to the workspace's.
fs::path job_search_folder(const fs::path& root, std::string_view key) {
  // With root /w, the key sub/x.c is searched from /w/sub.
  fs::path file = job_file(root, key);
  return file.has_parent_path() ? file.parent_path() : root;
}

// An answer counts only while path, generation and blame setting are those its job started with. A
// part missing from the answer empties the old marks or blame instead of keeping them.
void apply_file_git_info(AppRoot& self, const FileGitInfoInputs& started, uint64_t generation, std::string path,
                         FileGitInfo info) {
  if (self.active_path() != path || self.git_generation != generation || self.inline_blame != started.blame) return;
  self.line_marks = info.line_marks ? std::move(*info.line_marks) : LineMarks{};
  self.blame_lines = info.blame_lines ? std::move(*info.blame_lines) : BlameLines{};
  self.redraw();
}

}  // namespace

// One read runs at a time. Three calls during a read set the same flag and lead to a single
// further read.
void AppRoot::refresh_git_status() {
  if (git_refresh_running) {
    git_refresh_due = true;
    return;
  }
  git_refresh_running = true;
  using Result = std::shared_ptr<RepositorySummary>;
  app_.spawn_background<Result>(
      [folder = root] { return std::make_shared<RepositorySummary>(read_repository_summary(folder)); },
      [weak = weak_from_this(), folder = root, epoch = git_workspace_epoch](Result summary, ui::App&) {
        auto self = weak.lock();
        if (!self) return;
        self->git_refresh_running = false;
        if (self->root == folder && self->git_workspace_epoch == epoch)
          apply_repository_summary(*self, std::move(*summary));
        // Runs even when the summary was dropped, so a workspace opened during the read still gets
        // the refresh it asked for. The running flag is already cleared, or this call would only
        // set the due flag again.
        if (std::exchange(self->git_refresh_due, false)) self->refresh_git_status();
      });
}

// Path, generation and blame setting identify the last job started; while all three are unchanged,
// calling this again costs nothing.
void AppRoot::update_file_git_info() {
  const std::string path(active_path());
  if (path == git_info_path && git_generation == git_info_generation && inline_blame == git_info_blame) return;
  // Marks of another file must not show on this text. For the same file they stay until the new
  // answer replaces them.
  if (path != git_info_path) {
    line_marks.clear();
    blame_lines.clear();
  } else if (!inline_blame) {
    blame_lines.clear();
  }
  // Recorded before the job answers, so that calls made meanwhile don't start it twice.
  git_info_path = path;
  git_info_generation = git_generation;
  git_info_blame = inline_blame;
  if (path.empty()) return;
  FileGitInfoInputs inputs{.search_folder = job_search_folder(root, path),
                           .path = job_file(root, path),
                           .line_count = active_buffer().line_count(),
                           .blame = inline_blame};
  app_.spawn_background<std::shared_ptr<FileGitInfo>>(
      [inputs] { return std::make_shared<FileGitInfo>(file_git_info_job(inputs)); },
      [weak = weak_from_this(), inputs, generation = git_generation, path](std::shared_ptr<FileGitInfo> info,
                                                                           ui::App&) {
        if (auto self = weak.lock()) apply_file_git_info(*self, inputs, generation, path, std::move(*info));
      });
}

// The bump matters when blame goes on, off and on again: the first job's setting matches once
// more, but its generation doesn't, so its answer is dropped.
void AppRoot::toggle_inline_blame() {
  inline_blame = !inline_blame;
  bump_git_generation(*this);
  context_menu.reset();
  redraw();
}

}  // namespace vyr
