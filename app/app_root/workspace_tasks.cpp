// The workspace's background work: the initial load, the event loop over the watcher's queue,
// rescans and the scan before opening another folder. Results are applied on the UI thread.

#include "app_root/workspace_tasks.hpp"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "app_root/workspace_events.hpp"
#include "app_root/workspace_scan.hpp"
#include "base/startup_trace.hpp"
#include "git/libgit2.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using ScanResult = std::expected<WorkspaceScan, std::string>;

std::optional<WorkspaceScan> open_folder_future(const fs::path& folder) {
  if (is_protected_folder(folder)) return std::nullopt;
  auto scan = scan_workspace(folder);
  if (!scan) return std::nullopt;
  return std::move(*scan);
}

void replace_clean_welcome_page(AppRoot& self) {
  // An edited welcome page holds the user's text: it stays.
  if (self.tabs.size() != 1 || self.tabs[0].path != kWelcomeKey || self.buffers[0].dirty()) return;
  self.tabs.clear();
  self.buffers.clear();
  self.open_initial_file();
  self.active_index = 0;
  self.clamp_cursor();
}

// A measurement aid for the start-up benchmark (with VYR_STARTUP_TRACE): VYR_STARTUP_FINDER_QUERY
// opens the file finder on the listed workspace and types the query, as a user waiting for the
// listing would, and marks when its answer is ready.
void answer_startup_finder_query(AppRoot& self) {
  const char* query = std::getenv("VYR_STARTUP_FINDER_QUERY");
  if (query == nullptr) return;
  self.show_file_finder();
  self.type_into_query(query);
  (void)self.file_finder_search(query);
  startup_mark("finder answered");
}

void finish_initial_scan(AppRoot& self, ScanResult scan) {
  if (scan) {
    self.workspace = std::move(*scan);
    self.expanded_folders = expanded_folder_set(self.workspace.entries);
    self.explorer_stale = true;
    replace_clean_welcome_page(self);
  }
  self.refresh_explorer_rows();
  self.refresh_git_status();
  startup_mark("workspace listed");
  startup_mark_next_frame("listing presented");
  answer_startup_finder_query(self);
  self.redraw();
}

void apply_rescan(AppRoot& self, const fs::path& scanned_root, ScanResult scan) {
  if (!scan) {
    std::cerr << "vyr: failed to rescan " << scanned_root.native() << ": " << scan.error() << '\n';
    return;
  }
  self.workspace = std::move(*scan);
  self.prune_expanded_folders();
  self.reload_clean_tabs();
  self.refresh_git_status();
  if (self.overlay_kind() == OverlayKind::ProjectSearch) self.run_project_search();
  self.clamp_cursor();
  self.scroll_to_cursor();
  self.refresh_outline();
  self.redraw();
}

}  // namespace

bool AppRoot::is_current_scan(uint64_t generation, const fs::path& scanned_root) const {
  return generation == scan_generation && scanned_root == root;
}

// The scan sets up the watcher as it goes (each folder is watched before it is read, so a change
// made while the scan runs waits in the watcher's queue for the next cycle) and the listing shows as
// soon as the scan ends; the watcher then walks what the scan did not read, in the background.
void AppRoot::initial_workspace_task(std::shared_ptr<EarlyWorkspaceLoad> early) {
  const uint64_t generation = ++scan_generation;
  watcher.reset();
  if (early && early->root() != root) early.reset();
  app_.spawn_background<std::shared_ptr<InitialLoad>>(
      [scanned = root, early] { return std::make_shared<InitialLoad>(early ? early->take() : load_workspace(scanned)); },
      [weak = weak_from_this(), generation, scanned = root](std::shared_ptr<InitialLoad> load, ui::App&) {
        auto self = weak.lock();
        if (!self || !self->is_current_scan(generation, scanned)) return;
        const bool scanned_whole = load->scan.has_value();
        finish_initial_scan(*self, std::move(load->scan));
        if (self->is_current_scan(generation, scanned))
          self->start_workspace_watcher(generation, scanned_whole ? std::move(load->watching) : std::nullopt);
      });
}

InitialLoad load_workspace(const fs::path& root) {
  InitialLoad load;
  ScanOptions options;
  if (auto setup = Watcher::Setup::open(root)) {
    load.watching = std::move(*setup);
    options.on_folder = [&watching = *load.watching](std::string_view folder, bool entered) {
      watching.add_folder(folder, entered);
    };
  }
  load.scan = scan_workspace(root, options);
  startup_mark("workspace scanned");
  return load;
}

std::shared_ptr<EarlyWorkspaceLoad> EarlyWorkspaceLoad::start(const fs::path& root) {
  auto early = std::make_shared<EarlyWorkspaceLoad>();
  early->root_ = root;
  early->future_ = std::async(std::launch::async, [root] { return load_workspace(root); });
  return early;
}

void workspace_event_loop(ui::App& app, std::weak_ptr<AppRoot> weak) {
  app.schedule(500ms, [weak = std::move(weak)](ui::App& a) {
    auto self = weak.lock();
    if (!self) return;
    self->run_workspace_event_cycle();
    if (self->pump_lsp_events()) self->redraw();
    workspace_event_loop(a, weak);
  });
}

void AppRoot::run_workspace_event_cycle() {
  if (!watcher) return;
  std::vector<std::string> open_keys;
  for (const auto& tab : tabs) {
    if (tab.path != kWelcomeKey) open_keys.push_back(tab.path);
  }
  auto items = watcher->watcher.drain();
  GitignoreChain gitignores(watcher->root);
  auto ignored = [&gitignores](const fs::path& path) { return gitignores.ignores(path); };
  // Any change in a repository folder outside the root is to HEAD, the index or refs.
  bool git_folder_changed = false;
  for (Watcher& git_folder : watcher->git_folders) git_folder_changed |= !git_folder.drain().empty();
  if (rescan_needed(items, watcher->root, open_keys, ignored)) {
    rescan_workspace_task(root);  // a rescan refreshes the status when it applies
  } else if (git_folder_changed || git_state_changed(items, watcher->root)) {
    refresh_git_status();
  }
}

void AppRoot::rescan_workspace_task(const fs::path& scanned_root) {
  // One scan at a time: with steady changes, scans slower than the loop's cycle would each be
  // overtaken by the next and none would apply. A change seen meanwhile is rescanned after.
  if (rescan_running) {
    rescan_due = true;
    return;
  }
  rescan_running = true;
  const uint64_t generation = ++scan_generation;
  app_.spawn_background<ScanResult>([scanned_root] { return scan_workspace(scanned_root); },
                                    [weak = weak_from_this(), generation, scanned_root](ScanResult scan, ui::App&) {
                                      auto self = weak.lock();
                                      if (!self) return;
                                      self->rescan_running = false;
                                      if (self->is_current_scan(generation, scanned_root))
                                        apply_rescan(*self, scanned_root, std::move(scan));
                                      if (std::exchange(self->rescan_due, false))
                                        self->rescan_workspace_task(self->root);
                                    });
}

void AppRoot::open_folder_task(const fs::path& folder) {
  app_.spawn_background<std::optional<WorkspaceScan>>(
      [folder] { return open_folder_future(folder); },
      [weak = weak_from_this(), folder](std::optional<WorkspaceScan> scan, ui::App&) {
        if (auto self = weak.lock()) self->request_guarded_action(ReplaceWorkspaceAction{folder, std::move(scan)});
      });
}

// Starting adds a watch for every folder, which takes long on a large tree: it runs in the
// background, and the watcher is installed only while the root is still the one it watches.
void AppRoot::start_workspace_watcher(uint64_t generation, std::optional<Watcher::Setup> along_scan) {
  watcher.reset();
  using Started = std::shared_ptr<std::expected<WorkspaceWatcher, std::string>>;
  auto setup = std::make_shared<std::optional<Watcher::Setup>>(std::move(along_scan));
  app_.spawn_background<Started>(
      [watched = root, setup] {
        return std::make_shared<std::expected<WorkspaceWatcher, std::string>>(
            WorkspaceWatcher::start(watched, std::move(*setup)));
      },
      [weak = weak_from_this(), generation, watched = root](Started started, ui::App&) {
        auto self = weak.lock();
        if (!self || !self->is_current_scan(generation, watched) || !*started) return;
        self->watcher = std::move(**started);
      });
}

std::expected<WorkspaceWatcher, std::string> WorkspaceWatcher::start(const fs::path& root,
                                                                      std::optional<Watcher::Setup> along_scan) {
  auto started = along_scan ? std::expected<Watcher, std::string>(std::move(*along_scan).start(true))
                            : Watcher::start(root);
  if (!started) return std::unexpected(started.error());
  fs::path watched = started->root();
  WorkspaceWatcher out{.watcher = std::move(*started), .root = std::move(watched), .git_folders = {}};
  for (const fs::path& folder : repository_folders_outside(root)) {
    if (auto git = Watcher::start(folder, {folder / "objects"})) out.git_folders.push_back(std::move(*git));
  }
  return out;
}

void AppRoot::prune_expanded_folders() {
  std::set<std::string> folders;
  for (const auto& entry : workspace.entries) {
    if (!entry.is_file) folders.insert(entry.path);
  }
  std::erase_if(expanded_folders, [&](const std::string& path) { return !folders.contains(path); });
  explorer_stale = true;
}

}  // namespace vyr
