// Saving the active buffer in place, or under a path chosen in the save panel.

#include <algorithm>
#include <limits>

#include "app_root/app_root.hpp"
#include "app_root/workspace_paths.hpp"
#include "base/utf8.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

std::string tab_key_for(const fs::path& root, const fs::path& path) {
  return path_to_slash_string(resolve_workspace_path(root, fs::path(path_to_slash_string(path))));
}

std::string title_for_key(const std::string& key) {
  std::string name = fs::path(key).filename().native();
  return name.empty() ? key : utf8_lossy(name);
}

// The answer of the save panel, applied only to the very buffer it was opened for.
void save_as_task(std::weak_ptr<AppRoot> weak, fs::path captured_path, fs::path captured_root,
                  ui::Future<ui::NewPathAnswer> answer, uint64_t index, uint64_t version) {
  answer.then([weak = std::move(weak), captured_path = std::move(captured_path),
               captured_root = std::move(captured_root), index, version](ui::NewPathAnswer chosen) {
    auto self = weak.lock();
    if (!self || !chosen) return;
    bool unchanged = index < self->buffers.size() && self->buffers[index].path() == captured_path &&
                     self->buffers[index].version() == version && self->root == captured_root;
    if (unchanged) self->save_buffer_as(index, *chosen);
  });
}

}  // namespace

void AppRoot::save() {
  // A loading tab holds no text yet: saving it would empty the file.
  if (active_index >= buffers.size() || active_tab_loading()) return;
  Buffer& buffer = active_buffer_mut();
  if (!buffer.path().native().starts_with('/')) {
    if (!file_panels_or_alert()) return;
    std::string suggested = active_index < tabs.size() ? tabs[active_index].title : "untitled";
    save_as_task(weak_from_this(), buffer.path(), root, app().prompt_for_named_path(root, suggested), active_index,
                 buffer.version());
    return;
  }
  if (buffer.changed_on_disk()) {
    confirm_overwrite(active_index);
    return;
  }
  save_in_place(active_index);
}

void AppRoot::save_in_place(uint64_t index) {
  if (auto saved = buffers[index].save(); !saved) {
    std::string key = index < tabs.size() ? tabs[index].path : utf8_lossy(buffers[index].path().native());
    save_error = "Could not save " + key + ": " + saved.error();
    redraw();
    return;
  }
  sync_tab_dirty();
  refresh_git_status();
  if (git_generation != std::numeric_limits<uint64_t>::max()) ++git_generation;
  redraw();
}

// Another program wrote the file since this buffer read or saved it: overwrite only when asked.
void AppRoot::confirm_overwrite(uint64_t index) {
  ask_before_overwrite(index, [index](AppRoot& self, bool overwrite) {
    if (overwrite) self.save_in_place(index);
  });
}

void AppRoot::ask_before_overwrite(uint64_t index, std::function<void(AppRoot&, bool overwrite)> then) {
  auto w = window();
  if (!w) return;
  std::string path = utf8_lossy(buffers[index].path().native());
  uint64_t version = buffers[index].version();
  // Enter keeps the other program's change: losing it takes a deliberate choice.
  auto answer = w->prompt({ui::PromptLevel::Warning,
                           path + " changed on disk since it was opened.",
                           std::nullopt,
                           {"Overwrite", "Cancel"},
                           1,
                           1});
  answer.then([weak = weak_from_this(), index, path, version, then = std::move(then)](size_t chosen) {
    auto self = weak.lock();
    if (!self) return;
    // Overwrite only the very buffer that was asked about.
    bool same = index < self->buffers.size() && utf8_lossy(self->buffers[index].path().native()) == path &&
                self->buffers[index].version() == version;
    then(*self, same && chosen == 0);
  });
}

void AppRoot::save_to_path(const fs::path& path) { save_buffer_as(active_index, path); }

std::optional<uint64_t> AppRoot::save_buffer_as(uint64_t index, const fs::path& path) {
  if (index >= buffers.size() || (index < tabs.size() && tabs[index].loading())) return std::nullopt;
  std::string key = tab_key_for(root, path);
  auto other = std::ranges::find(tabs, key, &Tab::path);
  auto other_index = static_cast<uint64_t>(other - tabs.begin());
  bool duplicate = other != tabs.end() && other_index != index && other_index < buffers.size();
  // Two tabs must never share one key: a clean tab of that file gives way, unsaved edits refuse.
  if (duplicate && buffers[other_index].dirty()) {
    save_error =
        "Could not save " + utf8_lossy(path.native()) + ": the file is open with unsaved changes in another tab";
    redraw();
    return std::nullopt;
  }
  Buffer copy = buffers[index].copy_as(path);
  // Under another name the text continues that file's versions, those of the clean tab that
  // gives way below among them.
  const bool other_file = copy.path() != buffers[index].path();
  if (duplicate) retire_buffer(buffers[other_index]);
  if (other_file) continue_versions(copy);
  if (auto saved = copy.save(); !saved) {
    save_error = "Could not save " + utf8_lossy(path.native()) + ": " + saved.error();
    redraw();
    return std::nullopt;
  }
  if (other_file) retire_buffer(buffers[index]);
  buffers[index] = std::move(copy);
  save_error.reset();
  if (index < tabs.size()) {
    tabs[index].title = title_for_key(key);
    tabs[index].path = key;
    tabs[index].dirty = buffers[index].dirty();
  }
  remember_recent_files({key});
  if (duplicate) {
    if (auto* close = pending_guard ? std::get_if<CloseTabAction>(&pending_guard->action) : nullptr;
        close && close->index > other_index) {
      --close->index;
    }
    close_tab(other_index);
    if (other_index < index) --index;
  }
  sync_tab_dirty();
  invalidate_language_caches();  // the new path may name another language
  refresh_git_status();
  explorer_stale = true;
  redraw();
  return index;
}

}  // namespace vyr
