#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app_root/caches_state.hpp"
#include "app_root/cursor_state.hpp"
#include "app_root/git_state.hpp"
#include "app_root/guard_state.hpp"
#include "app_root/lsp_state.hpp"
#include "app_root/menu_strip_state.hpp"
#include "app_root/overlay_state.hpp"
#include "app_root/search_state.hpp"
#include "app_root/settings_state.hpp"
#include "app_root/tabs_state.hpp"
#include "app_root/workspace_state.hpp"
#include "buffer/text_util.hpp"
#include "fuzzy/finder_candidates.hpp"
#include "git_diff_view/git_diff_view.hpp"
#include "overlays/line_input.hpp"
#include "ui/app.hpp"
#include "ui/div.hpp"
#include "ui/window.hpp"

namespace vyr {

class EarlyWorkspaceLoad;

// Where the hover card goes: its left edge x, and its top edge below the cursor line (y) or its
// bottom edge above it, the line wrapped or not.
struct HoverAnchor {
  float x = 0;
  float y = 0;
  float above = 0;
};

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
                      public LspState,
                      public MenuStripState {
 public:
  // Every field at its construction value for a window on `root`; tabs are added by the opener.
  AppRoot(ui::App& app, ui::Window& window, std::filesystem::path root, SharedSettings settings);

  ui::FocusHandle focus_handle;

  // ---- app_root.cpp: accessors ----
  // The active tab's key, "" when no tab is active.
  std::string_view active_path() const;
  // The active tab's key as the chrome shows it: the welcome page by its name.
  std::string_view active_path_label() const;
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
  // `place`, when given, is where the cursor goes, in the middle of the view.
  void open_path_at(const std::filesystem::path& path, std::optional<Position> place);
  // Many paths at once, as the desktop hands them over: the files are read together in the
  // background, each once, and the last one opened is shown.
  void open_paths(std::span<const std::string> paths);
  // The file `path` names, or none when it went elsewhere (the system opener, a folder).
  std::optional<FileToOpen> file_to_open(const std::filesystem::path& path);
  void read_files_task(std::vector<FileToOpen> files, std::optional<Position> place);
  // The UI-thread half of opening: each file read becomes (or finds) its tab; the last is shown.
  void add_read_files(std::vector<ReadFile> files, std::optional<Position> place);
  void activate_tab(uint64_t index);
  void store_tab_view_state();
  void restore_tab_view_state();
  void ensure_tab(std::string_view key);
  void open_initial_file();
  void add_welcome_tab();
  void request_close_tab(uint64_t index);
  void close_tab(uint64_t index);
  // Records opened files in the recent list at once, and in recent.toml in the background.
  void remember_recent_files(std::vector<std::string> keys);
  void store_recent_files();
  void open_folder(const std::filesystem::path& path);
  void replace_workspace(const std::filesystem::path& folder, std::optional<WorkspaceScan> scan);

  // ---- file_load.cpp: a tab that shows at once and gets its text when it is read ----
  // Adds a tab for `file`: a small file is read at once, a larger one in the background while the
  // window draws and the tab says that it is loading. Opening from the command line goes this way.
  void load_file_into_tab(FileToOpen file, std::optional<Position> place);
  // Whether the active tab still waits for its file's text.
  bool active_tab_loading() const;

  // ---- tab_reload.cpp: clean tabs follow their files ----
  // Looks at each clean tab's file in the background and reads the changed ones; a text read
  // replaces its tab's while the tab is still clean and the file still the one read.
  void reload_clean_tabs();

  // ---- document_versions.cpp: a file's versions never repeat while the window lives ----
  // The URI a language server knows the buffer's file by.
  std::string buffer_uri(const Buffer& buffer) const;
  // Buffer `buffer` leaves the window: its file's next text continues above its version.
  void retire_buffer(const Buffer& buffer);
  // Numbers a buffer about to enter the window above every earlier text of its file here.
  void continue_versions(Buffer& buffer) const;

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
  void scroll_to_minimap_y(uint64_t line_count, uint64_t lines_per_row, float y, float top);

  // ---- git_diff.cpp: the git diff screen ----
  void show_git_diff();
  // The first view of a window opened with a diff base: the working tree against `diff_base`.
  void show_git_diff_against_base();
  // Reads the screen's files (the branch comparison, the selected commit or the work tree) in the
  // background; they replace the shown ones when they arrive, if nothing newer was asked for.
  void load_git_diff();
  // Reads the history the screen steps through in the background.
  void load_diff_history();
  void apply_diff_history(std::vector<HistoryEntry> history);
  // After the repository was read again: the history when HEAD moved, the work tree's files.
  void follow_repository_in_diff_screen();
  void step_diff_history(bool older);
  void toggle_diff_layout();
  void select_diff_file(uint64_t index);
  GitDiffViewInput git_diff_view_input(float window_height);

  // ---- git_diff_input.cpp: the diff screen's keys, pointer input and copy ----
  // Up and Down: the previous or next file, its list row kept in view.
  void move_diff_file(bool down);
  void keep_diff_file_in_view();
  void press_diff_row(uint64_t row, DiffSide side);
  // A move over a row: extends the pressed rows while it is in the pressed column.
  void drag_over_diff_row(uint64_t row, DiffSide side);
  void scroll_diff_body(ui::ScrollDelta delta);
  // A secondary press on the file row `index`: the explorer menu for its file.
  void open_diff_file_menu(uint64_t index, ui::Point pointer);
  // The picked rows' texts that their column shows; none when nothing would be copied.
  std::optional<std::string> diff_selection_text();

  // ---- branch_picker.cpp: listing branches, their counts and preview, switching ----
  // Lists the branches and opens the picker on them; a listing git refuses is shown as an alert.
  void show_branches();
  void open_branch_picker(std::vector<Branch> listed);
  // The picker's rows: indexes into `branches` matching its query, best first, local before remote.
  std::vector<uint64_t> filter_branches() const;
  // Makes the selected row's branch the previewed one; a changed selection starts its preview.
  void preview_selected_branch();
  // The preview's conflicts with uncommitted changes, and the unsaved buffers the switch would
  // rewrite; sorted, without duplicates.
  std::vector<std::string> branch_preview_conflicts(const BranchPreview& preview) const;
  // A press on the row of branch `branch_index`, when the filter still lists it.
  void press_branch_row(uint64_t branch_index);
  // A press on the preview's file row `index`: selected, and the keys move in the file list.
  void press_preview_file(uint64_t index);
  // The keys the picker takes before the common overlay keys: the preview's focus and its file
  // rows, and ⌘↵. False for every other key.
  bool handle_branch_picker_key(const ui::Keystroke& keystroke);
  // ⌘↵: the selected branch against HEAD on the git diff screen, from the loaded preview.
  void compare_selected_branch();
  // Switches to branch `branch_index` after the checks; a refusal is shown as an alert and keeps
  // the picker open.
  void switch_branch(uint64_t branch_index);
  void show_switch_error(std::string detail);

  // ---- chrome.cpp: window commands ----
  void toggle_theme();
  // Saves the shared settings after this window changed them; the change stays either way, and a
  // failed save is shown once (settings_save_error).
  void save_settings_change();
  void toggle_sidebar();
  void prompt_open_file();
  void prompt_open_folder();
  // Whether the desktop can show open and save panels; when it cannot, an alert says why.
  bool file_panels_or_alert();
  void palette_open_file();
  void palette_open_folder();
  void quick_open();

  // ---- overlays.cpp: opening and closing overlays ----
  // Shows `shown` in place of any overlay shown, with the query cursor at the end of its query.
  void open_overlay(Overlay shown);
  void show_file_finder();
  void show_palette();
  void show_symbol_finder();
  void show_hover_card();
  void show_code_actions_overlay();
  void show_references();
  void show_settings();
  void show_rename();
  void close_overlay();
  void reset_query_cursor();

  // ---- search.cpp: the project search run, its debounce and the applied results ----
  void show_search();
  // A selected text of one line becomes the search query.
  void prefill_search_from_selection();
  void run_project_search();

  // ---- overlay_input.cpp: the shown query, its cursor and the keys of an open overlay ----
  // The shown overlay's query, nothing for overlays without one (none, hover, code actions, references).
  std::optional<std::string> overlay_query() const;
  std::optional<LineInput> query_input() const;
  std::optional<std::pair<uint64_t, uint64_t>> query_selection() const;
  void select_all_query();
  // Replaces chars start..end (ordered, clamped) of the shown query; ignored without one.
  void edit_query_range(uint64_t start, uint64_t end, std::string_view text);
  // Whether typed text and pastes go to the shown query rather than the active buffer.
  bool query_takes_text() const;
  // Typed text replaces the query's selection, or goes in at the head.
  void type_into_query(std::string_view text);
  // As typed text, with every line feed and carriage return turned into a space.
  void paste_into_query(std::string_view text);
  // Every key-down while an overlay is shown, Escape included: keys it has no use for do
  // nothing, so none of them reaches the editor.
  void handle_overlay_key_down(const ui::Keystroke& keystroke);

  // ---- overlay_rows.cpp: the finder's candidates, the shown overlay's rows and Enter ----
  static constexpr uint64_t kFinderRowLimit = 200;
  // The candidates refer to the paths of the workspace's entries. Built once per listing,
  // recent list and git status.
  const std::vector<fuzzy::FinderCandidate>& file_finder_candidates() const;
  // `query` matched against the candidates, once per query: at most kFinderRowLimit hits.
  const fuzzy::FinderSearch& file_finder_search(std::string_view query) const;
  // The shown overlay's row count, 0 for overlays without rows.
  uint64_t overlay_row_count() const;
  // Keeps the shown overlay's selected row inside its rows; gives the row count.
  uint64_t clamp_overlay_selection();
  // Enter: what the shown overlay does with its selected row or query.
  void confirm_overlay_row();

  // ---- palette.cpp: the palette's commands ----
  // Closes the palette, then runs the command table's command of that name.
  void run_palette_command(std::string_view command);
  void toggle_minimap();

  // ---- desktop_commands.cpp: default-editor registration and the shell-command installer ----
  void associate_default_extensions();
  // Closes the overlay, installs the shell command at `shell_command_path` in the background
  // and reports the outcome in an alert; while one install runs, another does nothing.
  void install_cli();

  // ---- workspace_tasks.cpp: scanning, watching and rescanning the workspace ----
  // Scans the root in the background, then starts watching it (not for a protected root). `early`:
  // a load of the same root started at launch, taken instead of a scan of its own.
  void initial_workspace_task(std::shared_ptr<EarlyWorkspaceLoad> early = nullptr);
  // One turn of the workspace event loop: drains the watcher and rescans when a change counts.
  void run_workspace_event_cycle();
  void rescan_workspace_task(const std::filesystem::path& scanned_root);
  // Scans `folder` in the background, then asks the guard to make it the workspace.
  void open_folder_task(const std::filesystem::path& folder);
  // Drops the watcher and starts one on the current root in the background, installed while the
  // scan `generation` and the root are current; none when it cannot start. `along_scan`: one set up
  // along a scan of the root that succeeded, which then walks only what the scan left unread.
  void start_workspace_watcher(uint64_t generation, std::optional<Watcher::Setup> along_scan = std::nullopt);
  void prune_expanded_folders();
  // Whether a scan started as `generation` for `scanned_root` is still wanted.
  bool is_current_scan(uint64_t generation, const std::filesystem::path& scanned_root) const;
  // ---- editing.cpp: typing, selecting, moving the cursor, undo and redo ----
  // Text may change: not in the git diff screen and not while a guarded request waits.
  bool editing_allowed() const;
  // editing_allowed, and when it is, the closed folds that hide a cursor or a selection's end
  // open first: an edit never changes lines the user cannot see. Every text change starts here.
  bool begin_edit();
  // After every edit: tab dirty flag, cursor clamp, scroll to the cursor, outline, redraw.
  void after_edit();
  uint64_t cursor_offset() const;
  uint64_t offset_of_position(uint64_t line, uint64_t column) const;
  Position position_of_offset(uint64_t offset) const;
  uint64_t cursor_line_len() const;
  // The selected texts in text order, duplicates dropped, joined with "\n".
  std::optional<std::string> selected_text() const;
  void insert_text(std::string_view text);
  void select_all();
  void select_next_occurrence();
  void move_cursor_to(uint64_t line, uint64_t column, bool extend);
  // The cursor alone at column 1 of `line`, scrolled into view.
  void go_to_line(uint64_t line);
  void undo();
  void redo();
  void sync_tab_dirty();

  // ---- saving.cpp: save in place, save as through the save panel ----
  void save();
  // Writes buffer `index` to its own path, reporting a failure as the "Save failed" prompt.
  void save_in_place(uint64_t index);
  // Asks before a save replaces a file another program changed since the buffer last met it.
  void confirm_overwrite(uint64_t index);
  // The overwrite question; `then` learns whether to overwrite (never for a buffer changed meanwhile).
  void ask_before_overwrite(uint64_t index, std::function<void(AppRoot&, bool overwrite)> then);
  void save_to_path(const std::filesystem::path& path);
  // Saves buffer `index` under `path`; the buffer's index afterwards, none when the save failed.
  std::optional<uint64_t> save_buffer_as(uint64_t index, const std::filesystem::path& path);

  // ---- clipboard.cpp: cut, copy and paste ----
  void cut();
  void copy();
  void paste();

  // ---- key_down.cpp: keys that no binding took ----
  void handle_key_down(const ui::Keystroke& keystroke);
  // The root element's key-down, drop and release listeners and its input-method element.
  ui::Div& attach_input_listeners(ui::Div& root_element);

  // ---- input_method.cpp: the text-input target for the input method ----
  Rope input_text() const;
  CharRange input_selected_range() const;
  // Replaces chars of the target; for the buffer the cursor ends after the text.
  void input_replace_range(CharRange range, std::string_view text);
  bool accepts_text_input() const;
  MarkedTarget marked_target() const;
  // The stored marked range while it still belongs to the current target's text.
  std::optional<CharRange> live_marked_range() const;
  void set_marked_range(std::optional<CharRange> range);
  ui::AnyElement input_element();

  // ---- pointer.cpp: pointer input on the code pane and the window ----
  void press_code_row(uint64_t line, uint64_t column, uint32_t click_count, ui::Modifiers modifiers);
  void secondary_press_code_row(uint64_t line, uint64_t column, ui::Point pointer);
  void drag_over_code_row(uint64_t line, uint64_t column);
  void release_primary();
  // A press on the fold marker of 0-based `line`; false when no fold starts there.
  bool toggle_fold(uint64_t line);
  // toggle_fold with the fold ranges brought up to date first.
  bool press_fold_marker(uint64_t line);
  void scroll_code_pane(ui::ScrollDelta delta);
  void drag_tree_resize(float x);
  void release_tree_resize();
  // A drag of "resize-right", "resize-bottom" or "resize-bottom-right" to `pointer`.
  void resize_window_by_drag(std::string_view edge, ui::Point pointer);
  void drop_paths(const std::vector<std::filesystem::path>& paths);

  // ---- lsp.cpp: language servers: the active document, the four requests ----
  // The URI a server knows buffer `index` by.
  std::string document_uri(uint64_t index) const;
  // Starts the active buffer's server on first use and sends it the text when it changed.
  void sync_lsp_document() { sync_lsp_document_at(active_index); }
  // The same for buffer `index`.
  void sync_lsp_document_at(uint64_t index);
  void request_hover();
  void request_references();
  // Enter in the rename box: sends the trimmed name, or asks for one.
  void submit_rename(std::string_view name);
  void request_code_actions();

  // ---- lsp_answers.cpp: what the servers sent, applied ----
  // Applies every waiting event of every server; true when anything changed.
  bool pump_lsp_events();
  // Applies a server's edits to the buffers (opening files that are not open as new tabs) and
  // gives the number applied. Nothing is applied when edits of one document overlap or when a
  // document changed since `versions` was taken; the error says which.
  std::expected<uint64_t, std::string> apply_workspace_edit(const std::vector<TextEdit>& edits,
                                                            const DocumentVersions& versions);
  void apply_selected_code_action(uint64_t index);
  void select_reference(uint64_t index);

  // ---- code_view/visible_rows.cpp: derived state the code pane draws ----
  // The buffer lines [first, end) of the visible display rows plus one partly visible row.
  std::pair<uint64_t, uint64_t> visible_line_range() const;
  // The highlight cache brought up to the lines of `visible_line_range`.
  void refresh_visible_highlights();
  // Resamples the minimap when the active path or buffer version changed.
  void refresh_minimap_samples();

  // ---- render_steps.cpp: derived state brought up to date before drawing ----
  // Shows a failed save's text once as the "Save failed" prompt.
  void show_pending_save_error(ui::Window& window);
  // Recounts the rows that fit; a changed count scrolls the cursor back into view.
  void update_visible_rows(float viewport_height);
  // How far views read into a line, for a viewport this wide.
  void update_line_chars_drawn(ui::Window& window, float viewport_width);
  // A row ran out of text before it was filled: this frame is rendered again, reading further.
  void read_more_of_long_lines(ui::Window& window);
  void refresh_explorer_rows();
  // Brings the active tab into view when the active tab, tab count or window width changed.
  void update_tab_scroll(float window_width);
  // How far the first visible row is scrolled out at the top, in px.
  float scroll_remainder() const;
  // The outline with the current symbol, then the fold ranges, before the rows are mapped.
  void refresh_language_caches();
  // Where the hover card goes: below the cursor line's rows, or above them when it would not fit.
  HoverAnchor hover_anchor(ui::Window& window) const;

  // ---- menu_strip.cpp: the application menus' strip over the header ----
  bool menu_strip_shown() const;
  // The pointer over the header shows the strip; F10 opens the first menu.
  ui::Div& attach_menu_strip_listeners(ui::Div& root_element);
  std::optional<ui::AnyElement> render_menu_strip(ui::Window& window);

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
  // (lexically without one); rows[i - first] is line i, lines past the end are empty rows; a row
  // covers the first `line_chars_drawn` chars of its line. Cached by path, version and window.
  const std::vector<StyledRow>& highlighted_rows(uint64_t first, uint64_t end);

  // ---- pointer_chrome.cpp: pointer input on the window chrome ----
  // A click on the explorer row of folder `path` (a slash path): expands or collapses it.
  void toggle_explorer_folder(const std::string& path);
  // A secondary press on the explorer row of `path`: its context menu at the pointer.
  void open_explorer_menu(std::string path, ui::Point pointer);

  // ---- git.cpp: repository status, the active file's marks and blame ----
  // Reads the repository status in the background and applies it if the workspace is unchanged;
  // bumps git_generation when it applies. Does not redraw before the result arrives.
  void refresh_git_status();
  // Starts the per-file job when the active path, git_generation or inline_blame changed.
  void update_file_git_info();
  void toggle_inline_blame();

  // ---- render.cpp: the window's element tree ----
  ui::AnyElement render(ui::Window& window, ui::App& app) override;
  ui::Div render_full_body(float window_width, float window_height);
  ui::Div render_minimal_body(ui::Window& window, float window_width);
  // The current outline symbol's name, "" when there is none.
  std::string current_symbol_name() const;
  // The blame of the cursor line, if any.
  const BlameLine* cursor_blame() const;

 private:
  // Replaces the diff screen's files (or shows the error) and keeps the file index in range.
  void apply_diff_files(std::expected<std::vector<DiffFile>, std::string> files);
  // Drops the files shown and says `text` until the ones being read arrive.
  void show_diff_loading(std::string text);
  void after_tab_change(std::optional<Position> place);
  void ask_about_unsaved_buffer(uint64_t index);
  void apply_unsaved_answer(uint64_t index, const std::string& text, uint64_t version, size_t answer,
                            std::optional<std::filesystem::path> save_path);
  // Saves for the guard; a failure or a buffer still dirty ends the guarded request.
  void save_guarded_buffer(uint64_t index, const std::filesystem::path& path);

  // What the finder's candidates were built from, the candidates and the search over them.
  struct FinderCache {
    const WorkspaceEntry* entries = nullptr;
    size_t entry_count = 0;
    uint64_t scan_generation = 0;
    std::vector<std::string> recent;
    std::optional<std::map<std::string, FileStatus>> git_files;
    std::vector<fuzzy::FinderCandidate> candidates;
    uint64_t version = 0;
    fuzzy::FinderSearch search;
  };
  mutable FinderCache finder_cache_;

  ui::App& app_;
  uint64_t window_id_;
};

}  // namespace vyr
