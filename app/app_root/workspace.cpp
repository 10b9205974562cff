// Opening paths into tabs, switching and closing tabs, replacing the workspace.

#include <unicode/unistr.h>

#include <array>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app_root/app_root.hpp"
#include "app_root/tab_index.hpp"
#include "app_root/welcome_text.hpp"
#include "app_root/workspace_paths.hpp"
#include "app_root/workspace_scan.hpp"
#include "base/file_stamp.hpp"
#include "base/utf8.hpp"
#include "desktop/file_manager.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 9> kSystemOpenerSuffixes = {".png", ".jpg", ".jpeg", ".gif", ".webp",
                                                                   ".ico", ".pdf", ".zip",  ".dmg"};

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

std::string unicode_lower(const std::string& text) {
  std::string lower;
  icu::UnicodeString::fromUTF8(text).toLower().toUTF8String(lower);
  return lower;
}

// Images, PDFs and archives are for other programs. Only these: vyr may be the desktop's text
// editor, and handing it any other file would hand the file back to vyr.
bool belongs_to_system_opener(const fs::path& path) {
  std::string lower = unicode_lower(path.native());
  return std::ranges::any_of(kSystemOpenerSuffixes, [&](std::string_view s) { return lower.ends_with(s); });
}

using ReadFiles = std::shared_ptr<std::vector<ReadFile>>;

ReadFiles read_files(const std::vector<FileToOpen>& files) {
  auto out = std::make_shared<std::vector<ReadFile>>();
  out->reserve(files.size());
  for (const auto& file : files) out->push_back({file.key, file.full, Buffer::open_path(file.full)});
  return out;
}

}  // namespace

void AppRoot::open_path(const fs::path& path) { open_path_at(path, std::nullopt); }

std::optional<FileToOpen> AppRoot::file_to_open(const fs::path& path) {
  if (belongs_to_system_opener(path)) {
    open_with_system_opener((path.native().starts_with('/') ? path : root / path).native());
    return std::nullopt;
  }
  // "sub/../a.txt" and "a.txt" are one key: a second name never opens a second tab.
  fs::path relative = resolve_workspace_path(root, path.lexically_normal());
  fs::path full = root / relative;
  if (is_folder(full)) {
    open_folder(full);
    return std::nullopt;
  }
  return FileToOpen{path_to_slash_string(relative), std::move(full)};
}

// The tab already showing the file is found by its key, else by the file (device and inode)
// under another name, such as a link: two tabs on one file would each save over the other.
void AppRoot::open_path_at(const fs::path& path, std::optional<Position> place) {
  auto file = file_to_open(path);
  if (!file) return;
  if (auto open = TabIndex(tabs, buffers).find(file->key, file_stamp_of(file->full))) {
    activate_tab(*open);
    remember_recent_files({tabs[*open].path});
    after_tab_change(place);
    redraw();
    return;
  }
  std::vector<FileToOpen> files;
  files.push_back(std::move(*file));
  read_files_task(std::move(files), place);
}

// One index serves every path, and a file asked for again while it is read is not read twice.
void AppRoot::open_paths(std::span<const std::string> paths) {
  TabIndex index(tabs, buffers);
  std::vector<FileToOpen> to_read;
  std::vector<std::string> shown;
  std::optional<uint64_t> last_open;
  for (const auto& path : paths) {
    auto file = file_to_open(path);
    if (!file) continue;
    if (auto open = index.find(file->key, file_stamp_of(file->full))) {
      last_open = *open;
      shown.push_back(tabs[*open].path);
    } else if (files_being_read.insert(file->key).second) {
      to_read.push_back(std::move(*file));
    }
  }
  if (last_open) {
    activate_tab(*last_open);
    remember_recent_files(std::move(shown));
    after_tab_change(std::nullopt);
    redraw();
  }
  if (!to_read.empty()) read_files_task(std::move(to_read), std::nullopt);
}

void AppRoot::read_files_task(std::vector<FileToOpen> files, std::optional<Position> place) {
  for (const auto& file : files) files_being_read.insert(file.key);
  app_.spawn_background<ReadFiles>([files = std::move(files)] { return read_files(files); },
                                   [weak = weak_from_this(), place](ReadFiles read, ui::App&) {
                                     if (auto self = weak.lock()) self->add_read_files(std::move(*read), place);
                                   });
}

void AppRoot::add_read_files(std::vector<ReadFile> files, std::optional<Position> place) {
  store_tab_view_state();
  TabIndex index(tabs, buffers);
  std::optional<uint64_t> shown;
  bool shown_is_new = false;
  std::vector<std::string> opened;
  for (auto& file : files) {
    files_being_read.erase(file.key);
    if (!file.read) {
      std::cerr << "vyr: failed to open: " << utf8_lossy(file.full.native()) << ": " << file.read.error() << '\n';
      continue;
    }
    if (auto existing = index.find(file.key, held_file(*file.read))) {  // opened while it was read
      shown = *existing;
      shown_is_new = false;
      opened.push_back(tabs[*existing].path);
      continue;
    }
    if (tabs.size() == 1 && tabs[0].path == kWelcomeKey && !buffers[0].dirty()) {
      tabs.clear();
      buffers.clear();
      index = TabIndex(tabs, buffers);
    }
    continue_versions(*file.read);
    tabs.push_back(Tab::make(std::move(file.key), file.read->dirty()));
    buffers.push_back(std::move(*file.read));
    shown = tabs.size() - 1;
    shown_is_new = true;
    index.add(*shown, tabs.back().path, held_file(buffers.back()));
    opened.push_back(tabs.back().path);
  }
  if (!shown) return;
  active_index = *shown;
  if (shown_is_new) {
    cursor_line = 1;
    cursor_column = 1;
    first_row = 0;
    scroll_y = 0.0f;
  } else {
    restore_tab_view_state();
  }
  remember_recent_files(std::move(opened));
  after_tab_change(place);
  refresh_git_status();
  redraw();
}

void AppRoot::after_tab_change(std::optional<Position> place) {
  if (view_mode == ViewMode::GitDiff) view_mode = ViewMode::Full;
  extra_cursors.clear();
  selections.clear();
  clamp_cursor();
  if (!place) return;
  center_on_line(place->line);
  cursor_column = place->column;
  clamp_cursor();
}

void AppRoot::activate_tab(uint64_t index) {
  if (index >= tabs.size()) return;
  Tab live{.title = {},
           .path = {},
           .cursor_line = cursor_line,
           .cursor_column = cursor_column,
           .scroll_y = scroll_y,
           .dirty = false};
  const Tab& target = index != active_index ? tabs[index] : live;
  uint64_t line = target.cursor_line;
  uint64_t column = target.cursor_column;
  float scroll = target.scroll_y;
  store_tab_view_state();
  active_index = index;
  tabs[index].cursor_line = line;
  tabs[index].cursor_column = column;
  tabs[index].scroll_y = scroll;
  restore_tab_view_state();
  if (view_mode == ViewMode::GitDiff) view_mode = ViewMode::Full;
  std::tie(cursor_line, cursor_column) = clamp_position(active_buffer(), cursor_line, cursor_column);
  extra_cursors.clear();
  selections.clear();
  drag_anchor.reset();
  marked_range.reset();
  clamp_scroll();
  redraw();
}

void AppRoot::store_tab_view_state() {
  if (active_index >= tabs.size()) return;
  tabs[active_index].cursor_line = cursor_line;
  tabs[active_index].cursor_column = cursor_column;
  tabs[active_index].scroll_y = scroll_y;
}

void AppRoot::restore_tab_view_state() {
  if (active_index >= tabs.size()) return;
  const Tab& tab = tabs[active_index];
  std::tie(cursor_line, cursor_column) = clamp_position(active_buffer(), tab.cursor_line, tab.cursor_column);
  scroll_y = std::clamp(tab.scroll_y, 0.0f, std::max(max_scroll(), 0.0f));
  clamp_scroll();
}

void AppRoot::ensure_tab(std::string_view key) {
  if (std::ranges::find(tabs, key, &Tab::path) != tabs.end()) return;
  auto buffer = Buffer::open_path(root / fs::path(key));
  if (!buffer) return;
  continue_versions(*buffer);
  tabs.push_back(Tab::make(std::string(key), buffer->dirty()));
  buffers.push_back(std::move(*buffer));
}

void AppRoot::open_initial_file() {
  for (auto name : kWorkspaceCandidates) ensure_tab(name);
  if (!tabs.empty()) return;
  // No candidate: up to four listed files, in path order.
  for (const auto& entry : workspace.entries) {
    if (tabs.size() > 3) break;
    if (entry.is_file) ensure_tab(entry.path);
  }
  if (tabs.empty()) add_welcome_tab();
}

void AppRoot::add_welcome_tab() {
  Tab tab = Tab::make(std::string(kWelcomeKey), false);
  tab.title = "welcome";
  tabs.push_back(std::move(tab));
  // A relative name: saving it asks for a place, like an untitled buffer.
  buffers.push_back(Buffer::from_text("welcome", welcome_text()));
}

void AppRoot::request_close_tab(uint64_t index) { request_guarded_action(CloseTabAction{index}); }

void AppRoot::close_tab(uint64_t index) {
  if (index >= tabs.size()) return;
  if (tabs.size() == 1) {
    close_window();
    return;
  }
  uint64_t count = tabs.size();
  store_tab_view_state();
  retire_buffer(buffers[index]);
  tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(index));
  buffers.erase(buffers.begin() + static_cast<std::ptrdiff_t>(index));
  active_index = std::min(index < active_index ? active_index - 1 : active_index, count - 2);
  restore_tab_view_state();
  extra_cursors.clear();
  selections.clear();
  clamp_cursor();
  redraw();
}

void AppRoot::remember_recent_files(std::vector<std::string> keys) {
  if (keys.empty()) return;
  std::string workspace_key = path_to_slash_string(root);
  recent_files.note(workspace_key, keys);
  recent_unstored.emplace_back(std::move(workspace_key), std::move(keys));
  store_recent_files();
}

// The write starts from the window's own list, which holds every recording already, so that a
// recent.toml that cannot be read loses none of them.
void AppRoot::store_recent_files() {
  if (recent_store_running || recent_unstored.empty()) return;
  recent_store_running = true;
  using Stored = std::shared_ptr<RecentFiles>;
  app_.spawn_background<Stored>(
      [record = recent_files, batches = std::exchange(recent_unstored, {})] {
        auto stored = std::make_shared<RecentFiles>(record);
        for (const auto& [workspace_key, keys] : batches) stored->record(workspace_key, keys);
        return stored;
      },
      [weak = weak_from_this()](Stored stored, ui::App&) {
        auto self = weak.lock();
        if (!self) return;
        self->recent_store_running = false;
        // Other windows' recordings show too, unless this window has recorded more meanwhile.
        if (self->recent_unstored.empty()) {
          self->recent_files = std::move(*stored);
        } else {
          self->store_recent_files();
        }
      });
}

void AppRoot::open_folder(const fs::path& path) {
  if (!is_folder(path)) return;
  open_folder_task(path);
}

void AppRoot::replace_workspace(const fs::path& folder, std::optional<WorkspaceScan> scan) {
  if (!is_folder(folder)) {
    std::cerr << "vyr: cannot open non-directory workspace " << folder.native() << '\n';
    return;
  }
  root = folder;
  search_state.next_generation("");
  ++scan_generation;   // scans started for the old root are no longer wanted
  rescan_due = false;  // changes seen under the old root
  const bool protected_root = is_protected_folder(folder);
  workspace = scan && !protected_root ? std::move(*scan) : root_only_scan(folder);
  expanded_folders = expanded_folder_set(workspace.entries);
  explorer_stale = true;
  explorer_scroll.set_offset({});  // another tree: from its top
  ++git_workspace_epoch;           // a status read for the old root no longer applies
  // The old root's status no longer applies; the new one's is read unless the root is protected.
  git_status.reset();
  git_added = 0;
  git_removed = 0;
  git_status_loading = !protected_root;
  if (protected_root) {
    watcher.reset();
  } else {
    start_workspace_watcher(scan_generation);
    refresh_git_status();
  }
  for (const Buffer& buffer : buffers) retire_buffer(buffer);
  tabs.clear();
  buffers.clear();
  open_initial_file();
  active_index = 0;
  cursor_line = 1;
  cursor_column = 1;
  first_row = 0;
  scroll_y = 0.0f;
  current_symbol = 0;
  view_mode = ViewMode::Full;
  overlay = NoOverlay{};
  extra_cursors.clear();
  selections.clear();
  context_menu.reset();
  search_hits.clear();
  search_file_count = 0;
  search_line_count = 0;
  static_cast<LspState&>(*this) = LspState{};
  clamp_cursor();
  scroll_to_cursor();
  redraw();
}

}  // namespace vyr
