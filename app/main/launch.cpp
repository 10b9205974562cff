/*
 * Turns open requests into editor windows and keeps feeding later paths into them. At launch,
 * finish_launching sets up fonts, keys and menus, opens the first window and starts a timer loop
 * that re-arms itself. Opening a window runs build_root inside the app's window callback, which
 * fills the tabs before the cursor is placed in them. The loop and the window openers share the
 * process-wide queue of pending paths: a new window takes the first string, and what is left waits
 * for the loop's next turn.
 */
#include "main/launch.hpp"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>

#include "app_root/workspace_paths.hpp"
#include "app_root/workspace_scan.hpp"
#include "app_root/workspace_tasks.hpp"
#include "base/fatal.hpp"
#include "base/startup_trace.hpp"
#include "main/bundled_fonts.hpp"
#include "main/key_bindings.hpp"
#include "main/open_urls.hpp"
#include "main/window_size.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Batch size for handed-over paths: 100 paths starting at index 0 go in as 64, then 36 a turn
// later.
constexpr size_t kPathsPerFrame = 64;

// The window is drawn before the file is read: the tab shows that it is loading meanwhile.
void open_request_file(AppRoot& root, const fs::path& file, std::optional<uint64_t> line) {
  std::optional<Position> place;
  if (line) place = Position{std::max<uint64_t>(*line, 1), 1};
  // The tab's key is relative to the root and normalized, while the path to read stays as given:
  // under root /ws, /ws/sub/../a.rs has the key a.rs.
  root.load_file_into_tab({relative_path_string(root.root, file.lexically_normal()), file}, place);
}

// The requested file goes in first so that it is the leftmost tab. The welcome tab comes last,
// because it depends on no other tab having been made.
void open_first_tabs(AppRoot& root, const OpenRequest& request) {
  if (request.file) open_request_file(root, *request.file, request.line);
  for (auto name : kWorkspaceCandidates) root.ensure_tab(name);
  if (root.tabs.empty()) root.add_welcome_tab();
}

std::shared_ptr<AppRoot> build_root(ui::Window& window, ui::App& app, const SharedSettings& settings,
                                    const OpenRequest& request) {
  auto root = std::make_shared<AppRoot>(app, window, request.root, settings);
  open_first_tabs(*root, request);
  root->recent_files = RecentFiles::read();
  root->view_mode = request.file ? ViewMode::Minimal : ViewMode::Full;
  root->diff_base = request.diff;
  if (request.line) {
    root->cursor_line = std::max<uint64_t>(*request.line, 1);
    root->cursor_column = 1;
    root->clamp_cursor();
    root->scroll_to_cursor();
  }
  if (request.diff) root->show_git_diff_against_base();
  window.focus(root->focus_handle);
  return root;
}

// A request for a handed-over path; unlike at launch, the path need not exist.
OpenRequest request_for_loop_path(const fs::path& path) {
  // With an error code a missing or unreadable path does not throw; it counts as a file, so
  // /x/gone.txt gets the root /x.
  std::error_code ec;
  OpenRequest request{.line = {}, .root = path, .file = {}, .diff = {}};
  if (!fs::is_directory(path, ec)) {
    request.root = parent_or_dot(path);
    request.file = path;
  }
  return request;
}

// Hands paths [from, from + kPathsPerFrame) to the first window and the rest in later turns,
// each after a frame: a flood of paths in one message never stops the window from drawing.
void hand_paths_to_window(ui::App& app, std::shared_ptr<const std::vector<std::string>> paths, size_t from = 0) {
  size_t end = std::min(paths->size(), from + kPathsPerFrame);
  // Looked up again for each batch, since the window may have closed between turns.
  if (auto root = first_app_root(app)) {
    root->open_paths(std::span(*paths).subspan(from, end - from));
  }
  // Posting instead of calling directly returns to the UI loop between batches. The shared pointer
  // keeps the strings alive until the last one.
  if (end < paths->size()) app.post([&app, paths = std::move(paths), end] { hand_paths_to_window(app, paths, end); });
}

void open_request_turn(ui::App& app, const SharedSettings& settings, const OpenRequest& first_request) {
  // Reopening comes before the queue is drained, because a window it opens takes its request from
  // that queue.
  if (take_reopen_request()) reopen_app(app, first_request, settings);
  auto paths = std::make_shared<const std::vector<std::string>>(args_to_strings(pending_open_urls().take_all()));
  if (paths->empty()) return;
  if (first_app_root(app)) {
    hand_paths_to_window(app, paths);
    return;
  }
  auto opened = open_workspace_window(app, settings, request_for_loop_path(paths->front()));
  if (auto w = opened->window()) w->activate();
  if (paths->size() == 1) return;
  // Starts at index 1, as path 0 already made the window.
  app.schedule(100ms, [paths](ui::App& a) { hand_paths_to_window(a, paths, 1); });
}

}  // namespace

std::shared_ptr<AppRoot> open_workspace_window(ui::App& app, const SharedSettings& settings,
                                               const OpenRequest& request, std::shared_ptr<EarlyWorkspaceLoad> early) {
  ui::WindowOptions options{.title = "vyr",
                            .size = window_size_for(settings->window, app.platform().usable_display_area()),
                            .min_size = {0, 0},
                            .resizable = settings->window.resizable};
  std::shared_ptr<AppRoot> root;
  // The callback must run before open_window returns: it captures locals by reference, and root is
  // checked right after.
  auto window = app.open_window(options, [&](ui::Window& w, ui::App& a) {
    root = build_root(w, a, settings, request);
    return root;
  });
  if (!window || !root) fatal("failed to open vyr window");
  startup_mark("window and root built");
  // A protected root is never scanned; the event loop runs for every window.
  if (!is_protected_folder(request.root)) root->initial_workspace_task(std::move(early));
  workspace_event_loop(app, root);
  // The close button and the window manager ask like the close command: unsaved work first.
  window->on_close_request([weak = std::weak_ptr<AppRoot>(root)](ui::Window&, ui::App&) {
    // The window holds its root, so a strong pointer in this callback would keep both alive in a
    // cycle.
    if (auto self = weak.lock()) self->request_window_close();
  });
  return root;
}

std::shared_ptr<AppRoot> first_app_root(ui::App& app) {
  for (const auto& window : app.windows()) {
    if (auto root = std::dynamic_pointer_cast<AppRoot>(window->root())) return root;
  }
  return nullptr;
}

void finish_launching(ui::App& app, const OpenRequest& first_request, const SharedSettings& settings,
                      std::shared_ptr<EarlyWorkspaceLoad> early) {
  // Missing fonts are reported and launch goes on, while a bad key table ends the program.
  if (auto fonts = register_bundled_fonts(app.text_system()); !fonts) {
    std::cerr << "vyr: failed to load bundled fonts: " << fonts.error() << '\n';
  }
  startup_mark("fonts registered");
  if (auto bound = install_key_bindings(app.keymap()); !bound) fatal("key binding table: " + bound.error());
  app.set_menus(application_menus());
  OpenRequest request = take_open_request(pending_open_urls(), first_request);
  auto root = open_workspace_window(app, settings, request, std::move(early));
  start_open_request_loop(app, settings, first_request);
  if (auto w = root->window()) w->activate();
}

void reopen_app(ui::App& app, const OpenRequest& first_request, const SharedSettings& settings) {
  if (!app.windows().empty()) return;
  open_workspace_window(app, settings, take_open_request(pending_open_urls(), first_request));
}

void start_open_request_loop(ui::App& app, const SharedSettings& settings, const OpenRequest& first_request) {
  // Captured by value, since the callback runs after the caller's references may be gone.
  app.schedule(200ms, [settings, first_request](ui::App& a) {
    open_request_turn(a, settings, first_request);
    // Re-armed after the turn's work, so a slow turn delays the next one instead of overlapping
    // it.
    start_open_request_loop(a, settings, first_request);
  });
}

}  // namespace vyr
