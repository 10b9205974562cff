// The git diff screen's state: loading its source, stepping through history, its layout.

#include <algorithm>
#include <utility>

#include "app_root/app_root.hpp"
#include "git/diff_sources.hpp"
#include "git/libgit2.hpp"
#include "git/working_tree_diff.hpp"

namespace vyr {

namespace {

// The active file as the diff lists it: relative to the repository's work tree.
std::optional<std::string> work_tree_path(const std::filesystem::path& root, std::string_view active) {
  // An empty path has to be caught here: show_git_diff stores the active path as a string even
  // when there is none, so the optional handed to the load is set but empty.
  if (active.empty()) return std::nullopt;
  auto repo = discover_repository(root);
  if (!repo) return std::nullopt;
  auto work_tree = work_tree_folder(repo->get());
  if (!work_tree) return std::nullopt;
  return work_tree_relative(std::filesystem::path(active), *work_tree);
}

// A commit wins over a base, and a source with neither is the plain work tree diff. load_git_diff
// never fills both, since picking a commit replaces the whole source.
std::expected<std::vector<DiffFile>, std::string> read_source(const std::filesystem::path& root,
                                                              const DiffSource& source) {
  if (source.commit) return commit_diff(root, *source.commit);
  return source.base ? working_tree_diff_entries(root, *source.base) : working_tree_diff(root);
}

// What a load read: the files, and where the active file sits among them.
struct DiffLoad {
  // The active path is worked out even when reading the files failed. That does no harm, because
  // the search for it then runs over an emptied list and finds nothing.
  std::expected<std::vector<DiffFile>, std::string> files;
  std::optional<std::string> active;
};

}  // namespace

// Base, comparison and history selection are cleared before load_git_diff because it picks its
// source from them. The file index is not reset: apply_diff_files clamps it, and the active file
// replaces it if it is among the changes.
void AppRoot::show_git_diff() {
  diff_base.reset();
  branch_comparison.reset();
  view_mode = ViewMode::GitDiff;
  overlay = NoOverlay{};
  diff_first_row = 0;
  diff_scroll_y = 0;
  history_selection.reset();
  diff_press = {};
  diff_selection = {};
  diff_select_on_load = std::string(active_path());
  load_diff_history();
  load_git_diff();
  redraw();
}

// Unlike show_git_diff this resets nothing: diff_base is used as it stands, and a branch
// comparison or history selection still set would take precedence over it in load_git_diff.
void AppRoot::show_git_diff_against_base() {
  view_mode = ViewMode::GitDiff;
  load_diff_history();
  load_git_diff();
}

void AppRoot::load_diff_history() {
  // The history walk sorts the whole history before it yields a commit: no work for the UI thread.
  const uint64_t generation = ++history_generation;
  // A history that can't be read becomes an empty list, which the screen treats like one still
  // being read: there are no older steps to take.
  app_.spawn_background<std::vector<HistoryEntry>>(
      [root = root] { return load_commit_history(root).value_or(std::vector<HistoryEntry>{}); },
      [weak = weak_from_this(), root = root, generation](std::vector<HistoryEntry> history, ui::App&) {
        auto self = weak.lock();
        // The result is dropped if the window's root is gone, if another workspace was opened, or
        // if a newer request has raised the generation.
        if (!self || self->root != root || self->history_generation != generation) return;
        self->apply_diff_history(std::move(history));
      });
}

void AppRoot::apply_diff_history(std::vector<HistoryEntry> history) {
  // A commit shown from the old history stays shown at its place in the new one.
  std::optional<std::string> shown;
  // The id is copied out before commit_history is replaced, since the index alone means nothing in
  // the new list.
  if (history_selection && *history_selection < commit_history.size())
    shown = commit_history[*history_selection].commit_id;
  commit_history = std::move(history);
  if (shown) {
    auto found = std::ranges::find(commit_history, *shown, &HistoryEntry::commit_id);
    if (found != commit_history.end()) {
      // With three new commits on top, a commit shown at index 2 is now at 5. Only the index
      // changes; the files stay, as they depend on the commit id alone.
      history_selection = static_cast<uint64_t>(found - commit_history.begin());
    } else {
      history_selection.reset();
      // The commit is no longer in the history, so the screen falls back to the work tree and
      // needs its files. A branch comparison doesn't use the history and keeps its own.
      if (view_mode == ViewMode::GitDiff && !branch_comparison) load_git_diff();
    }
  }
  redraw();
}

void AppRoot::follow_repository_in_diff_screen() {
  if (view_mode != ViewMode::GitDiff) return;
  const std::string history_head = commit_history.empty() ? std::string() : commit_history.front().commit_id;
  // The first history entry is compared with the head last read by the status refresh. Before the
  // first commit both are empty strings, so no reload is started.
  if (history_head != git_head_id) load_diff_history();
  // A commit's or a comparison's files are fixed by their commit ids; the work tree's move.
  if (!branch_comparison && !history_selection) load_git_diff();
}

// Takes over a load's result, good or bad, and forgets what the files came from. On success the
// caller names the source afterwards; after a failure it stays unset, so the next load shows the
// loading text again.
void AppRoot::apply_diff_files(std::expected<std::vector<DiffFile>, std::string> files) {
  if (files) {
    diff_files = std::move(*files);
    diff_error.reset();
  } else {
    diff_files.clear();
    diff_error = std::move(files.error());
  }
  diff_rows_memo.forget();
  diff_loading.reset();
  shown_comparison.reset();
  shown_source.reset();
  // Keeps the selected file by position: index 7 with three files left becomes 2. The empty case
  // is separate because size() - 1 would wrap around.
  diff_file_index = diff_files.empty() ? 0 : std::min<uint64_t>(diff_file_index, diff_files.size() - 1);
}

// diff_file_index is left alone, so for the time of the load it may lie past the emptied list.
// Readers of diff_files must check it first, as git_diff_view_input does.
void AppRoot::show_diff_loading(std::string text) {
  diff_files.clear();
  diff_rows_memo.forget();
  shown_comparison.reset();
  shown_source.reset();
  diff_error.reset();
  diff_loading = std::move(text);
}

void AppRoot::load_git_diff() {
  // Reading a diff walks the work tree or compares trees, which on a large repository takes long:
  // off the UI thread. A reload of the files shown (a rescan, Retry) keeps them until the new ones
  // arrive; other files show nothing of what was there before.
  const uint64_t generation = ++diff_load_generation;
  // A comparison comes before the history selection and the base. Its source is copied, as the job
  // runs on another thread while branch_comparison may change.
  if (branch_comparison) {
    BranchComparison source = *branch_comparison;
    if (shown_comparison != branch_comparison || diff_error) show_diff_loading("Loading branch diff…");
    app_.spawn_background<std::expected<std::vector<DiffFile>, std::string>>(
        [root = root, source] { return branch_diff(root, source.base_ref, source.target_ref); },
        [weak = weak_from_this(), generation, source](std::expected<std::vector<DiffFile>, std::string> files,
                                                      ui::App&) {
          auto self = weak.lock();
          if (!self || self->view_mode != ViewMode::GitDiff || self->diff_load_generation != generation) return;
          // Leaving a comparison can happen without a new load, so the generation alone doesn't
          // prove that this one is still wanted.
          if (self->branch_comparison != source) return;
          const bool loaded = files.has_value();
          self->apply_diff_files(std::move(files));
          // This has to follow apply_diff_files, which clears shown_comparison.
          if (loaded) self->shown_comparison = source;
          self->redraw();
        });
    return;
  }
  DiffSource source{.base = diff_base};
  if (history_selection) {
    if (*history_selection >= commit_history.size()) {
      // The generation has already grown, so a load still running can't replace this error when it
      // ends.
      apply_diff_files(std::unexpected(std::string("selected commit is unavailable")));
      return;
    }
    source = {.commit = commit_history[*history_selection].commit_id};
  }
  if (shown_source != source || diff_error) show_diff_loading("Loading diff…");
  app_.spawn_background<DiffLoad>(
      [root = root, source, active = std::exchange(diff_select_on_load, std::nullopt)] {
        return DiffLoad{.files = read_source(root, source),
                        .active = active ? work_tree_path(root, *active) : std::nullopt};
      },
      [weak = weak_from_this(), generation, source](DiffLoad load, ui::App&) {
        auto self = weak.lock();
        if (!self || self->view_mode != ViewMode::GitDiff || self->diff_load_generation != generation) return;
        const bool loaded = load.files.has_value();
        self->apply_diff_files(std::move(load.files));
        if (loaded) self->shown_source = source;
        if (load.active) {
          auto it = std::ranges::find(self->diff_files, *load.active, &DiffFile::path);
          // A file without changes isn't in the list; the selection then stays where
          // apply_diff_files clamped it.
          if (it != self->diff_files.end())
            self->diff_file_index = static_cast<uint64_t>(it - self->diff_files.begin());
        }
        self->redraw();
      });
}

// Moves one step through the history, where no selection stands for the work tree. The comparison
// is reset before loading, or load_git_diff would read it again instead of the step's files.
void AppRoot::step_diff_history(bool older) {
  const bool leaving_branch = branch_comparison.has_value();
  // Without the history (still being read) only leaving a comparison steps: to the work tree.
  if (commit_history.empty() && !leaving_branch) return;
  branch_comparison.reset();
  std::optional<HistoryStep> next = step_history(history_selection, commit_history.size(), older, leaving_branch);
  if (!next) return;
  history_selection = next->selection;
  // Index, scroll and picked rows all refer to the previous source's files, so they go back to the
  // start before the new ones are loaded.
  diff_scroll_y = 0;
  diff_file_index = 0;
  diff_first_row = 0;
  diff_press = {};
  diff_selection = {};
  load_git_diff();
  redraw();
}

// The files are the same in both layouts, so nothing is reloaded. The pressed and picked rows are
// dropped, while the file and its scroll position stay.
void AppRoot::toggle_diff_layout() {
  diff_split = !diff_split;
  diff_press = {};
  diff_selection = {};
  redraw();
}

void AppRoot::select_diff_file(uint64_t index) {
  // The index comes from a row drawn earlier, and the list may have been replaced or emptied
  // since.
  if (index >= diff_files.size()) return;
  diff_file_index = index;
  diff_first_row = 0;
  diff_scroll_y = 0;
  diff_press = {};
  diff_selection = {};
  redraw();
}

GitDiffViewInput AppRoot::git_diff_view_input(float window_height) {
  GitDiffViewInput input{.files = diff_files,
                         .selected = diff_file_index,
                         .split = diff_split,
                         .first_row = diff_first_row,
                         .error = diff_error,
                         .loading = diff_loading,
                         .file_scroll = diff_file_scroll,
                         .window_height = window_height,
                         .body_scroll = diff_body_scroll};
  // A drag may run upwards, so the ends are sorted: pressing row 9 and dragging to row 4 gives
  // first 4, last 9. Nothing is picked if head and anchor are on different sides.
  if (diff_selection.head.side != DiffSide::None && diff_selection.head.side == diff_selection.anchor.side) {
    input.picked = {.first = std::min(diff_selection.anchor.row, diff_selection.head.row),
                    .last = std::max(diff_selection.anchor.row, diff_selection.head.row),
                    .side = diff_selection.anchor.side};
  }
  if (diff_file_index < diff_files.size())
    input.rows = &diff_rows_memo.rows(diff_file_index, diff_files[diff_file_index]);
  if (branch_comparison) {
    input.title = branch_comparison->target_label + "  vs " + branch_comparison->base_label + " (merge-base)";
    input.subtitle = "Branch changes since the merge base";
    // Both directions are open because either step leaves the comparison, even while the history
    // is empty.
    input.newer_enabled = input.older_enabled = true;
  } else if (history_selection && *history_selection < commit_history.size()) {
    const CommitInfo& commit = commit_history[*history_selection].commit;
    input.title = commit.short_id + "  " + commit.summary;
    input.subtitle = commit.author + " · " + commit.date;
    input.newer_enabled = true;
    // With five commits the last index is 4, and 4 + 1 < 5 fails, so the oldest commit offers no
    // older step.
    input.older_enabled = *history_selection + 1 < commit_history.size();
  } else if (history_selection) {
    // The selection points past the history, so there is no commit to describe; only the way back
    // to newer entries is offered.
    input.title = "commit";
    input.newer_enabled = true;
  } else {
    input.title = "Working Tree";
    input.subtitle = diff_base ? "changes against " + *diff_base : "uncommitted changes";
    input.older_enabled = !commit_history.empty();
  }
  // The callbacks hold weak pointers, so a view that outlives the root neither keeps it alive nor
  // calls into a destroyed one.
  auto weak = weak_from_this();
  input.on_step = [weak](bool older) {
    if (auto self = weak.lock()) self->step_diff_history(older);
  };
  input.on_toggle_layout = [weak] {
    if (auto self = weak.lock()) self->toggle_diff_layout();
  };
  input.on_retry = [weak] {
    if (auto self = weak.lock()) {
      // Retry follows an error, which makes load_git_diff put up the loading text; the redraw
      // shows it before the result arrives.
      self->load_git_diff();
      self->redraw();
    }
  };
  input.on_select_file = [weak](uint64_t index) {
    if (auto self = weak.lock()) self->select_diff_file(index);
  };
  input.on_file_menu = [weak](uint64_t index, ui::Point pointer) {
    if (auto self = weak.lock()) self->open_diff_file_menu(index, pointer);
  };
  input.on_press_row = [weak](uint64_t row, DiffSide side) {
    if (auto self = weak.lock()) self->press_diff_row(row, side);
  };
  input.on_drag_row = [weak](uint64_t row, DiffSide side) {
    if (auto self = weak.lock()) self->drag_over_diff_row(row, side);
  };
  input.on_wheel = [weak](ui::ScrollDelta delta) {
    if (auto self = weak.lock()) self->scroll_diff_body(delta);
  };
  return input;
}

}  // namespace vyr
