#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app_root/caches_state.hpp"
#include "app_root/cursor_state.hpp"
#include "app_root/git_state.hpp"
#include "app_root/guard_state.hpp"
#include "app_root/lsp_state.hpp"
#include "app_root/overlay_state.hpp"
#include "app_root/search_state.hpp"
#include "app_root/settings_state.hpp"
#include "app_root/tabs_state.hpp"
#include "app_root/workspace_state.hpp"
#include "ui/app.hpp"
#include "ui/div.hpp"
#include "ui/window.hpp"

namespace vyr {

// (line, column) limited to the buffer: 0 counts as 1, the column at most the line's length + 1.
std::pair<uint64_t, uint64_t> clamp_position(const Buffer& buffer, uint64_t line, uint64_t column);

// The root view of one window and owner of all its state. The state comes in one plain record
// per concern, each in its own header; AppRoot derives from all of them so every field keeps
// its own name (`root.tabs`, `root.cursor_line`). Operations live in one source file per
// concern, named in the sections below. UI thread only; tasks reach it through weak handles.
class AppRoot final : public ui::View,
                      public std::enable_shared_from_this<AppRoot>,
                      public GuardState,
                      public TabsState,
                      public WorkspaceState,
                      public CursorState,
                      public OverlayState,
                      public ProjectSearchState,
                      public GitState,
                      public BranchPickerState,
                      public DiffScreenState,
                      public SettingsState,
                      public CachesState,
                      public LspState {
 public:
  // Every field at its construction value for a window on `root`; tabs are added by the opener.
  AppRoot(ui::App& app, ui::Window& window, std::filesystem::path root, Settings settings);

  ui::FocusHandle focus_handle;

  // ---- app_root.cpp: accessors ----
  // The active tab's key, "" when no tab is active.
  std::string_view active_path() const;
  const Buffer& active_buffer() const;
  Buffer& active_buffer_mut();
  ui::App& app() const { return app_; }
  uint64_t window_id() const { return window_id_; }
  std::shared_ptr<ui::Window> window() const { return app_.window(window_id_); }
  void redraw() const;
  // Closes the window after the current event; the last window closing quits the program.
  void close_window();
  // The window's close button: asks first when a buffer holds unsaved changes.
  void request_window_close();

  // ---- actions.cpp: listeners of the vyr:: actions and the handlers that live in them ----
  ui::Div& attach_action_listeners(ui::Div& root_element);
  void new_file();
  void find_in_file();
  void show_workspace_search();
  void close_window_action();

  // ---- workspace.cpp: opening paths, tabs, replacing the workspace ----
  void open_path(const std::filesystem::path& path);
  void open_path_at(const std::filesystem::path& path, std::optional<uint64_t> line);
  // The UI-thread half of opening a file: the read buffer becomes (or finds) its tab.
  void add_opened_buffer(std::string key, Buffer buffer, std::optional<uint64_t> line);
  void activate_tab(uint64_t index);
  void store_tab_view_state();
  void restore_tab_view_state();
  void ensure_tab(std::string_view key);
  void open_initial_file();
  void add_welcome_tab();
  void request_close_tab(uint64_t index);
  void close_tab(uint64_t index);
  void remember_recent_file(std::string_view key);
  void open_folder(const std::filesystem::path& path);
  void replace_workspace(const std::filesystem::path& folder, std::optional<WorkspaceScan> scan);

  // ---- safety.cpp: the unsaved-changes guard, run at the start of every render ----
  void request_guarded_action(GuardedAction action);
  void run_guard_step();

  // ---- viewport.cpp: cursor clamping and vertical scrolling ----
  uint64_t display_row_count() const;
  void clamp_cursor();
  float max_scroll() const;
  void clamp_scroll();
  void scroll_to_cursor();
  void center_on_line(uint64_t line);

  // ---- chrome.cpp: window commands ----
  void toggle_theme();
  void toggle_sidebar();
  void prompt_open_file();
  void prompt_open_folder();
  void palette_open_file();
  void palette_open_folder();
  void quick_open();

  // ---- overlays.cpp: opening and closing overlays ----
  void show_file_finder();
  void show_palette();
  void show_settings();
  void show_symbol_finder();
  void show_branches();
  void show_hover_card();
  void show_code_actions_overlay();
  void show_references();
  void show_rename();
  void close_overlay();
  void reset_query_cursor();

  // ---- search.cpp ----
  void show_search();

  // ---- caches.cpp: syntax tree, outline, folds and visible-row colours of the active buffer ----
  // Parses on the UI thread up to a size, on the background pool beyond it (the result is
  // applied only if the buffer's path and version are unchanged, then a redraw is requested).
  void ensure_syntax_tree();
  void ensure_outline();
  // ensure_outline, then current_symbol for the cursor line.
  void refresh_outline();
  // From the outline as it stands: call ensure_outline first.
  void ensure_fold_ranges();
  // The folded start lines of the active path (a shared empty set when it has none).
  const std::set<uint64_t>& active_folded_lines() const;
  // Computed on every call from fold_cache and the folded lines.
  std::vector<HiddenRange> hidden_ranges() const;
  void invalidate_language_caches();
  // The rows of buffer lines [first, end) of the active buffer, coloured from its syntax tree
  // (lexically without one); rows[i - first] is line i, lines past the end are empty rows.
  // Cached by path, version and window.
  const std::vector<StyledRow>& highlighted_rows(uint64_t first, uint64_t end);

  // ---- render.cpp: the window's element tree ----
  ui::AnyElement render(ui::Window& window, ui::App& app) override;


 private:
  void after_tab_change(std::optional<uint64_t> line);
  void ask_about_unsaved_buffer(uint64_t index);
  void apply_unsaved_answer(uint64_t index, const std::string& text, uint64_t version, size_t answer,
                            std::optional<std::filesystem::path> save_path);
  void open_overlay(OverlayKind kind, uint64_t& row, std::string* query);

  ui::App& app_;
  uint64_t window_id_;
};

}  // namespace vyr
