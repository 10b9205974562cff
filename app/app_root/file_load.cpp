// A tab that is in the window at once and gets its text once its file has been read in the
// background, so that a large file never keeps the window from drawing.

#include <algorithm>
#include <iostream>
#include <memory>
#include <utility>

#include "app_root/app_root.hpp"
#include "base/file_stamp.hpp"
#include "base/startup_trace.hpp"
#include "base/utf8.hpp"

namespace vyr {
namespace {

using LoadResult = std::shared_ptr<std::expected<Buffer, std::string>>;

// Up to this size a file is read at once: that takes less than a frame, and keys typed as soon
// as the window shows must find the text there.
constexpr uint64_t kReadAtOnceBytes = uint64_t{1} << 20;

std::optional<uint64_t> tab_of(const AppRoot& root, const FileLoad* load) {
  for (uint64_t i = 0; i < root.tabs.size(); ++i) {
    if (root.tabs[i].load.get() == load) return i;
  }
  return std::nullopt;
}

// A file that cannot be read leaves no tab, as an open that fails never made one; a window left
// without tabs shows the welcome page.
void drop_tab(AppRoot& root, uint64_t index) {
  root.store_tab_view_state();
  const bool was_active = index == root.active_index;
  root.tabs.erase(root.tabs.begin() + static_cast<std::ptrdiff_t>(index));
  root.buffers.erase(root.buffers.begin() + static_cast<std::ptrdiff_t>(index));
  if (root.tabs.empty()) {
    root.add_welcome_tab();
    root.active_index = 0;
  } else if (index < root.active_index || root.active_index >= root.tabs.size()) {
    root.active_index = std::min(root.active_index - (index < root.active_index ? 1 : 0), root.tabs.size() - 1);
  }
  if (was_active || root.tabs.size() == 1) root.restore_tab_view_state();
  root.clamp_cursor();
}

void place_cursor(AppRoot& root, uint64_t index, const Position& place) {
  if (index != root.active_index) {
    root.tabs[index].cursor_line = place.line;
    root.tabs[index].cursor_column = place.column;
    return;
  }
  root.cursor_line = place.line;
  root.cursor_column = place.column;
  root.clamp_cursor();
  root.scroll_to_cursor();
}

void report_failed_open(const std::filesystem::path& full, const std::string& error) {
  std::cerr << "vyr: failed to open: " << utf8_lossy(full.native()) << ": " << error << '\n';
}

void mark_file_read() {
  startup_mark("file read");
  startup_mark_next_frame("file text on the display");
}

void finish_load(AppRoot& root, const FileLoad& load, std::expected<Buffer, std::string> read) {
  auto index = tab_of(root, &load);
  if (!index) return;
  if (!read) {
    report_failed_open(load.full, read.error());
    drop_tab(root, *index);
    root.redraw();
    return;
  }
  // The text takes the stand-in's place under a later version, so nothing kept for the empty
  // text (colours, outline, minimap) is taken for it.
  root.retire_buffer(root.buffers[*index]);
  root.continue_versions(*read);
  root.buffers[*index] = std::move(*read);
  root.tabs[*index].dirty = false;
  root.invalidate_language_caches();
  if (*index == root.active_index) root.clamp_cursor();
  if (load.place) place_cursor(root, *index, *load.place);
  // The last use of `load`: the tab lets go of it here.
  root.tabs[*index].load.reset();
  // Another program changed the file while it was read: the clean tab follows it as any does.
  if (root.buffers[*index].changed_on_disk()) root.reload_clean_tabs();
  root.refresh_outline();
  mark_file_read();
  root.redraw();
}

}  // namespace

void AppRoot::load_file_into_tab(FileToOpen file, std::optional<Position> place) {
  auto stamp = file_stamp_of(file.full);
  if (!stamp || stamp->size < kReadAtOnceBytes) {
    auto read = Buffer::open_path(file.full);
    if (!read) return report_failed_open(file.full, read.error());
    continue_versions(*read);
    tabs.push_back(Tab::make(std::move(file.key), read->dirty()));
    buffers.push_back(std::move(*read));
    if (place) place_cursor(*this, tabs.size() - 1, *place);
    mark_file_read();
    return;
  }
  auto load = std::make_shared<FileLoad>(file.full, stamp ? stamp->size : 0, place);
  Tab tab = Tab::make(std::move(file.key), false);
  tab.load = load;
  tabs.push_back(std::move(tab));
  // A stand-in until the text arrives: never saved, edited or sent anywhere (the tab is loading).
  buffers.push_back(Buffer::from_text(file.full, ""));
  // The task holds only the stop token, so that closing the tab stops the read. It starts once
  // the window has drawn its frame, which the read's threads would otherwise slow.
  auto read = [&app = app_, weak = weak_from_this(), weak_load = std::weak_ptr<FileLoad>(load)] {
    auto started = weak_load.lock();
    if (!started) return;  // the tab went before the frame
    app.spawn_background<LoadResult>(
        [full = started->full, stop = started->stop.get_token()] {
          return std::make_shared<std::expected<Buffer, std::string>>(Buffer::open(full, stop));
        },
        [weak, weak_load](LoadResult result, ui::App&) {
          auto self = weak.lock();
          auto held = weak_load.lock();
          if (self && held) finish_load(*self, *held, std::move(*result));
        });
  };
  if (auto shown = window()) {
    shown->after_next_draw(std::move(read));
  } else {
    read();
  }
}

bool AppRoot::active_tab_loading() const { return active_index < tabs.size() && tabs[active_index].loading(); }

}  // namespace vyr
