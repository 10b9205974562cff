// Clean tabs follow their files on disk. A rescan follows every change in the workspace, most of
// them to files no tab shows, so each clean tab's file is first looked at (its stamp), and only a
// changed one is read, in the background. The text read takes the tab's place only while the tab
// is still clean and holds the same text, and the file is still the one that was read.

#include <algorithm>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "app_root/app_root.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

// A clean tab as the check found it on the UI thread.
struct CleanTab {
  std::string key;
  fs::path path;
  uint64_t version = 0;
  std::optional<FileStamp> stamp;  // none when an unchanged stamp cannot vouch for the file
  Rope text;
};

// The file is as the tab last met it, or cannot be read: the tab stays as it is.
struct Kept {};
struct Gone {};
// The file was written again with the tab's very text.
struct SameText {
  DiskStamp stamp;
};
struct NewText {
  Buffer read;
};
using Finding = std::variant<Kept, Gone, SameText, NewText>;

struct TabFinding {
  std::string key;
  uint64_t version = 0;
  Finding finding;
};

// The findings of one check, for the root it was made under.
struct Check {
  fs::path root;
  std::vector<TabFinding> findings;
};

std::optional<FileStamp> settled_stamp(const Buffer& buffer) {
  const auto& stamp = buffer.disk_stamp();
  return stamp && stamp->settled() ? std::optional(stamp->stamp) : std::nullopt;
}

Finding look_at(const CleanTab& tab) {
  const std::optional<FileStamp> now = file_stamp_of(tab.path);
  if (!now) {
    std::error_code error;
    return !fs::exists(tab.path, error) && !error ? Finding{Gone{}} : Finding{Kept{}};
  }
  if (now == tab.stamp) return Kept{};
  auto read = Buffer::open_path(tab.path);
  if (!read) return Kept{};
  if (same_text(read->rope(), tab.text)) return SameText{*read->disk_stamp()};
  return NewText{std::move(*read)};
}

// The index of the tab a finding was made for, while it shows that same clean text.
std::optional<uint64_t> same_clean_tab(const AppRoot& root, const TabFinding& found) {
  auto tab = std::ranges::find(root.tabs, found.key, &Tab::path);
  const auto index = static_cast<uint64_t>(tab - root.tabs.begin());
  if (index >= std::min(root.tabs.size(), root.buffers.size())) return std::nullopt;
  const Buffer& buffer = root.buffers[index];
  if (buffer.dirty() || buffer.version() != found.version) return std::nullopt;
  return index;
}

// Whether the file is still the one a stamp was taken of: one changed again meanwhile waits
// for the check its change asks for.
bool still_on_disk(const fs::path& path, const DiskStamp& read) { return file_stamp_of(path) == read.stamp; }

// Applies one finding; true when the tab's text was replaced.
bool apply_finding(AppRoot& root, TabFinding& found) {
  auto index = same_clean_tab(root, found);
  if (!index) return false;
  root.tabs[*index].missing_on_disk = std::holds_alternative<Gone>(found.finding);
  const fs::path path = root.root / fs::path(found.key);
  if (auto* same = std::get_if<SameText>(&found.finding); same && still_on_disk(path, same->stamp)) {
    root.buffers[*index].adopt_disk_stamp(same->stamp);
  }
  auto* fresh = std::get_if<NewText>(&found.finding);
  if (fresh == nullptr || !still_on_disk(path, *fresh->read.disk_stamp())) return false;
  root.retire_buffer(root.buffers[*index]);
  root.continue_versions(fresh->read);
  root.buffers[*index] = std::move(fresh->read);
  root.tabs[*index].dirty = false;
  return true;
}

void apply_check(AppRoot& root, Check& check) {
  if (check.root != root.root) return;
  bool replaced = false;
  for (TabFinding& found : check.findings) replaced |= apply_finding(root, found);
  if (replaced) {
    root.invalidate_language_caches();
    root.clamp_cursor();
    root.clamp_scroll();
    root.refresh_outline();
  }
  root.redraw();  // a tab's file may also be gone or back
}

}  // namespace

void AppRoot::reload_clean_tabs() {
  if (reload_running) {
    reload_due = true;
    return;
  }
  std::vector<CleanTab> clean;
  for (uint64_t i = 0; i < std::min(tabs.size(), buffers.size()); ++i) {
    const Buffer& buffer = buffers[i];
    if (buffer.dirty() || tabs[i].path == kWelcomeKey || tabs[i].loading()) continue;
    clean.push_back({tabs[i].path, root / fs::path(tabs[i].path), buffer.version(),
                     settled_stamp(buffer), buffer.rope()});
  }
  if (clean.empty()) return;
  reload_running = true;
  // Shared: a task's result must be copyable, and buffers are not.
  using Result = std::shared_ptr<Check>;
  app_.spawn_background<Result>(
      [checked_root = root, clean = std::move(clean)] {
        auto check = std::make_shared<Check>(Check{checked_root, {}});
        for (const CleanTab& tab : clean) check->findings.push_back({tab.key, tab.version, look_at(tab)});
        return check;
      },
      [weak = weak_from_this()](Result check, ui::App&) {
        auto self = weak.lock();
        if (!self) return;
        self->reload_running = false;
        apply_check(*self, *check);
        if (std::exchange(self->reload_due, false)) self->reload_clean_tabs();
      });
}

}  // namespace vyr
