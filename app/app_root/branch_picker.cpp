// The branch picker: the listing and the switch run git on the UI thread; the counts and the
// preview run in the background and are applied only while the picker is still showing what
// they were started for (the same opening, root, selection and generation).

#include <algorithm>

#include "app_root/app_root.hpp"
#include "fuzzy/fuzzy.hpp"
#include "git/branch_switch.hpp"
#include "git/diff_sources.hpp"
#include "git/libgit2.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

constexpr size_t kCountedBranches = 100;

BranchPickerOverlay* shown_picker(AppRoot& root) { return std::get_if<BranchPickerOverlay>(&root.overlay); }

// The selected row's branch, none past the filtered rows.
std::optional<uint64_t> selected_branch(AppRoot& root) {
  BranchPickerOverlay* picker = shown_picker(root);
  if (!picker) return std::nullopt;
  const auto rows = root.filter_branches();
  return picker->row < rows.size() ? std::optional(rows[picker->row]) : std::nullopt;
}

using PreviewResult = std::expected<SharedBranchPreview, std::string>;

void apply_branch_preview(AppRoot& self, const std::string& ref, uint64_t generation, PreviewResult result) {
  BranchPreviewState& state = self.branch_preview;
  if (!shown_picker(self) || state.preview_generation != generation || state.selected_ref != ref) return;
  state.preview_loading = false;
  if (result) {
    const BranchPreview& preview = **result;
    state.branch_counts[ref] = {.ahead = preview.ahead, .behind = preview.behind};
    state.preview_cache[ref] = *result;
    state.shown_preview = std::move(*result);
  } else {
    state.preview_error = std::move(result.error());
  }
  self.redraw();
}

void start_preview_job(AppRoot& self);

// At most one preview job runs: one git process at a time. A job for a row the user left was asked
// to stop; once it ends, the row selected now gets its job.
void preview_job_ended(AppRoot& self, const std::string& ref, uint64_t generation, PreviewResult result) {
  self.branch_preview.preview_job_running = false;
  apply_branch_preview(self, ref, generation, std::move(result));
  start_preview_job(self);
}

void start_preview_job(AppRoot& self) {
  BranchPreviewState& state = self.branch_preview;
  if (state.preview_job_running || !shown_picker(self) || !state.selected_ref) return;
  if (state.job_generation == state.preview_generation) return;  // the current selection has had its job
  state.preview_job_running = true;
  state.job_generation = state.preview_generation;
  state.preview_job_stop = {};
  self.app().spawn_background<PreviewResult>(
      [root = self.root, ref = *state.selected_ref, cache = state.preview_cache,
       stop = state.preview_job_stop.get_token()] { return build_branch_preview(root, ref, cache, stop); },
      [weak = self.weak_from_this(), ref = *state.selected_ref, generation = state.preview_generation](
          PreviewResult result, ui::App&) {
        if (auto root = weak.lock()) preview_job_ended(*root, ref, generation, std::move(result));
      });
}

void start_branch_counts(AppRoot& self) {
  BranchPreviewState& state = self.branch_preview;
  std::vector<std::string> refs;
  for (size_t i = 0; i < std::min(self.branches.size(), kCountedBranches); ++i)
    refs.push_back(full_branch_ref(self.branches[i]));
  if (refs.empty()) return;
  state.counts_job_stop = {};
  self.app().spawn_background<std::vector<BranchCount>>(
      [root = self.root, refs = std::move(refs), stop = state.counts_job_stop.get_token()] {
        return branch_counts(root, refs, stop);
      },
      [weak = self.weak_from_this(), root = self.root, generation = state.counts_generation](
          std::vector<BranchCount> counts, ui::App&) {
        auto window_root = weak.lock();
        if (!window_root || !shown_picker(*window_root) || window_root->root != root ||
            window_root->branch_preview.counts_generation != generation) {
          return;
        }
        for (BranchCount& c : counts) window_root->branch_preview.branch_counts[std::move(c.full_ref)] = c.counts;
        window_root->redraw();
      });
}

// What git cannot know of the open files: unsaved buffers, and clean tabs whose file another
// program changed since it was read (as paths in the work tree, which git names them by).
std::optional<fs::path> find_work_tree(const fs::path& folder) {
  auto repo = discover_repository(folder);
  return repo ? work_tree_folder(repo->get()) : std::nullopt;
}

OpenFilesState open_files_state(const AppRoot& root) {
  OpenFilesState state;
  const std::optional<fs::path> work_tree = find_work_tree(root.root);
  for (size_t i = 0; i < std::min(root.tabs.size(), root.buffers.size()); ++i) {
    const Buffer& buffer = root.buffers[i];
    if (buffer.dirty()) state.any_unsaved = true;
    if (!buffer.dirty() && work_tree && buffer.changed_on_disk())
      state.stale_paths.push_back(work_tree_relative(root.root / fs::path(root.tabs[i].path), *work_tree));
  }
  return state;
}

// The files of the new branch: clean tabs reload (or say their file is gone), the listing and the
// status are read again, and the diff screen forgets a history and a comparison of the old one.
void follow_branch_switch(AppRoot& self) {
  self.reload_clean_tabs();
  self.rescan_workspace_task(self.root);
  self.refresh_git_status();
  if (self.view_mode == ViewMode::GitDiff) {
    self.load_diff_history();
    self.history_selection.reset();
    self.branch_comparison.reset();
    self.load_git_diff();
  }
  self.clamp_cursor();
  self.scroll_to_cursor();
  self.refresh_outline();
  self.redraw();
}

}  // namespace

void AppRoot::show_branches() {
  // Listing reads every ref, which on a large repository or a slow disk is no job for the UI thread.
  const uint64_t request = ++branch_listing_request;
  branch_listing_pending = true;
  app().spawn_background<std::expected<std::vector<Branch>, std::string>>(
      [root = root] { return list_branches(root); },
      [weak = weak_from_this(), root = root, request](std::expected<std::vector<Branch>, std::string> listed,
                                                      ui::App&) {
        auto self = weak.lock();
        if (!self || self->branch_listing_request != request) return;
        // Still wanted unless Escape, another overlay or another workspace came first.
        const bool wanted = self->branch_listing_pending && self->root == root;
        self->branch_listing_pending = false;
        if (!wanted) return;
        if (!listed) {
          self->show_switch_error(std::move(listed.error()));
          return;
        }
        self->open_branch_picker(std::move(*listed));
      });
}

void AppRoot::open_branch_picker(std::vector<Branch> listed) {
  branches = std::move(listed);
  // Work of the last opening is dropped when it ends: the generations move on.
  branch_preview.preview_job_stop.request_stop();
  branch_preview.counts_job_stop.request_stop();
  BranchPreviewState fresh;
  fresh.work_tree = find_work_tree(root);
  fresh.preview_generation = branch_preview.preview_generation + 1;
  fresh.counts_generation = branch_preview.counts_generation + 1;
  fresh.preview_job_running = branch_preview.preview_job_running;
  fresh.preview_job_stop = branch_preview.preview_job_stop;
  fresh.switch_running = branch_preview.switch_running;
  branch_preview = std::move(fresh);
  open_overlay(BranchPickerOverlay{});
  preview_selected_branch();
  start_branch_counts(*this);
}

std::vector<uint64_t> AppRoot::filter_branches() const {
  const auto* picker = std::get_if<BranchPickerOverlay>(&overlay);
  if (!picker) return {};
  auto hits = fuzzy::fuzzy_hits(picker->query, std::span<const Branch>(branches),
                                [](const Branch& b) -> std::string_view { return b.name; });
  fuzzy::rank_hits(hits);
  std::ranges::stable_partition(hits, [](const auto& hit) { return !hit.candidate->remote; });
  std::vector<uint64_t> rows;
  rows.reserve(hits.size());
  for (const auto& hit : hits) rows.push_back(hit.index);
  return rows;
}

void AppRoot::preview_selected_branch() {
  std::optional<std::string> ref;
  if (auto branch = selected_branch(*this)) ref = full_branch_ref(branches[*branch]);
  BranchPreviewState& state = branch_preview;
  if (ref == state.selected_ref) return;
  ++state.preview_generation;
  state.selected_ref = ref;
  auto cached = ref ? state.preview_cache.find(*ref) : state.preview_cache.end();
  state.shown_preview = cached != state.preview_cache.end() ? cached->second : nullptr;
  state.preview_error.reset();
  state.preview_file_row = 0;
  state.preview_loading = ref && cached == state.preview_cache.end();
  // The row the user left costs no more git processes.
  state.preview_job_stop.request_stop();
  start_preview_job(*this);
}

std::vector<std::string> AppRoot::branch_preview_conflicts(const BranchPreview& preview) const {
  std::vector<std::string> conflicts = preview.conflicts;
  const auto& work_tree = branch_preview.work_tree;
  for (size_t i = 0; work_tree && i < std::min(tabs.size(), buffers.size()); ++i) {
    if (!buffers[i].dirty() || tabs[i].path == kWelcomeKey) continue;
    std::string path = work_tree_relative(root / fs::path(tabs[i].path), *work_tree);
    if (std::ranges::binary_search(preview.changed_paths, path)) conflicts.push_back(std::move(path));
  }
  std::ranges::sort(conflicts);
  conflicts.erase(std::ranges::unique(conflicts).begin(), conflicts.end());
  return conflicts;
}

void AppRoot::press_branch_row(uint64_t branch_index) {
  BranchPickerOverlay* picker = shown_picker(*this);
  if (!picker) return;
  const auto rows = filter_branches();
  auto found = std::ranges::find(rows, branch_index);
  if (found == rows.end()) return;
  picker->row = static_cast<uint64_t>(found - rows.begin());
  preview_selected_branch();
  redraw();
}

void AppRoot::press_preview_file(uint64_t index) {
  branch_preview.preview_file_row = index;
  branch_preview.preview_focus = true;
  redraw();
}

bool AppRoot::handle_branch_picker_key(const ui::Keystroke& keystroke) {
  if (!shown_picker(*this)) return false;
  BranchPreviewState& state = branch_preview;
  const std::string& key = keystroke.key;
  const bool shift = keystroke.modifiers.shift;
  if ((key == "enter" || key == "return") && keystroke.modifiers.platform) {
    compare_selected_branch();
    return true;
  }
  if ((key == "right" && !shift) || key == "tab") {
    state.preview_focus = !(key == "tab" && shift);
  } else if (key == "left" && state.preview_focus) {
    state.preview_focus = false;
  } else if (key == "up" && state.preview_focus) {
    if (state.preview_file_row > 0) --state.preview_file_row;
  } else if (key == "down" && state.preview_focus) {
    const size_t files = state.shown_preview ? state.shown_preview->files.size() : 0;
    state.preview_file_row = std::min<uint64_t>(state.preview_file_row + 1, files == 0 ? 0 : files - 1);
  } else {
    return false;
  }
  redraw();
  return true;
}

void AppRoot::compare_selected_branch() {
  const SharedBranchPreview preview = branch_preview.shown_preview;
  const auto branch = selected_branch(*this);
  if (!preview || !branch) return;
  auto current = std::ranges::find_if(branches, &Branch::current);
  BranchComparison comparison{.base_ref = preview->head_id,
                              .target_ref = preview->target_id,
                              .base_label = current != branches.end() ? current->name : "HEAD",
                              .target_label = branches[*branch].name};
  // The comparison lists the files in the preview's order, merge base to tip.
  const uint64_t first_file =
      branch_preview.preview_file_row < preview->files.size() ? branch_preview.preview_file_row : 0;
  overlay = NoOverlay{};
  view_mode = ViewMode::GitDiff;
  history_selection.reset();
  diff_base.reset();
  diff_press = {};
  diff_selection = {};
  diff_first_row = 0;
  diff_scroll_y = 0;
  diff_file_index = first_file;
  // A new comparison shows nothing of what the screen showed before it until its files arrive.
  diff_files.clear();
  diff_rows_memo.forget();
  diff_error.reset();
  branch_comparison = std::move(comparison);
  load_git_diff();
  // For stepping from the comparison into HEAD's history, as HEAD is now.
  if (commit_history.empty() || commit_history.front().commit_id != preview->head_id) load_diff_history();
  redraw();
}

void AppRoot::switch_branch(uint64_t branch_index) {
  if (branch_index >= branches.size() || branch_preview.switch_running) return;
  branch_preview.switch_running = true;
  // git rewrites the work tree: off the UI thread, one switch at a time.
  app().spawn_background<std::expected<SwitchOutcome, std::string>>(
      [root = root, branch = branches[branch_index], open_files = open_files_state(*this)] {
        return vyr::switch_branch(root, branch, open_files);
      },
      [weak = weak_from_this(), root = root](std::expected<SwitchOutcome, std::string> outcome, ui::App&) {
        auto self = weak.lock();
        if (!self) return;
        self->branch_preview.switch_running = false;
        if (self->root != root) return;
        if (!outcome) {
          self->show_switch_error(std::move(outcome.error()));
          return;
        }
        if (std::holds_alternative<BranchPickerOverlay>(self->overlay)) self->close_overlay();
        if (*outcome == SwitchOutcome::Switched) follow_branch_switch(*self);
      });
}

void AppRoot::show_switch_error(std::string detail) {
  auto w = window();
  if (!w) return;
  // One button; the answer changes nothing.
  w->prompt({ui::PromptLevel::Warning, "Cannot switch branch", std::move(detail), {"OK"}, 0});
}

}  // namespace vyr
