// The unsaved-changes guard: a request that could discard edits waits here until every dirty
// buffer it affects was saved or declined, one prompt at a time.

#include <algorithm>

#include "app_root/app_root.hpp"
#include "base/utf8.hpp"
#include "settings/toml_text.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

// Holds back an action that could discard edits and works it off across renders. A request is
// stored in pending_guard, and each run_guard_step either asks about one affected buffer or, when
// none is left, performs the action. Answers arrive later through apply_unsaved_answer, which
// saves, records a decline or drops the request, and redraws so that the next step runs. The
// enumerators must match the order of the prompt's buttons.
enum Answer : size_t { kSave = 0, kDontSave = 1 };

// Closing a tab concerns that tab's buffer alone; the other actions concern every dirty one. With
// buffers 0 and 2 dirty, closing tab 2 asks only about buffer 2.
bool affects(const GuardedAction& action, uint64_t index, const Buffer& buffer) {
  if (!buffer.dirty()) return false;
  if (const auto* close = std::get_if<CloseTabAction>(&action)) return close->index == index;
  return true;
}

std::string path_text(const Buffer& buffer) { return utf8_lossy(buffer.path().native()); }

// The save panel's suggested name: the buffer's file name, none when it is not UTF-8.
std::string suggested_name(const Buffer& buffer) {
  std::string name = buffer.path().filename().native();
  return is_valid_utf8(name) ? name : std::string();
}

}  // namespace

// A request made while another is pending is dropped, not queued. The redraw leads to the render
// that runs the first step.
void AppRoot::request_guarded_action(GuardedAction action) {
  if (pending_guard) return;
  pending_guard = PendingGuard{std::move(action), {}};
  redraw();
}

void AppRoot::run_guard_step() {
  if (!guard_prompt_open && pending_guard) {
    auto asked = std::ranges::find_if(buffers, [&](const Buffer& b) {
      uint64_t index = static_cast<uint64_t>(&b - buffers.data());
      // A decline counts for one path at one version, so a buffer whose version has moved on since
      // is asked about again.
      std::pair<std::string, uint64_t> identity{path_text(b), b.version()};
      return affects(pending_guard->action, index, b) &&
             std::ranges::find(pending_guard->declined, identity) == pending_guard->declined.end();
    });
    if (asked != buffers.end()) {
      ask_about_unsaved_buffer(static_cast<uint64_t>(asked - buffers.begin()));
    } else {
      // Taken out and cleared before acting, so the next render cannot run the action twice.
      GuardedAction action = std::move(pending_guard->action);
      pending_guard.reset();
      if (auto* close = std::get_if<CloseTabAction>(&action)) {
        close_tab(close->index);
      } else if (auto* replace = std::get_if<ReplaceWorkspaceAction>(&action)) {
        replace_workspace(replace->folder, std::move(replace->scan));
      } else {
        close_window();
      }
    }
  }
  if (save_error) {
    std::string detail = std::move(*save_error);
    save_error.reset();
    if (auto w = window()) w->prompt({ui::PromptLevel::Warning, "Save failed", std::move(detail), {"OK"}, 0});
  }
}

void AppRoot::ask_about_unsaved_buffer(uint64_t index) {
  auto w = window();
  if (!w) return;
  // Keeps the renders that happen while the prompt is open from asking again.
  guard_prompt_open = true;
  std::string text = path_text(buffers[index]);
  std::string name = suggested_name(buffers[index]);
  // Copied now because the buffers may change before the answer comes; the index alone could then
  // mean another buffer.
  fs::path own_path = buffers[index].path();
  uint64_t version = buffers[index].version();
  auto answer = w->prompt({ui::PromptLevel::Warning,
                           "Unsaved changes",
                           "Save changes to " + text + "?",
                           {"Save", "Don't Save", "Cancel"},
                           2});
  answer.then([weak = weak_from_this(), index, text, name, own_path, version](size_t chosen) {
    auto self = weak.lock();
    if (!self) return;
    if (chosen == kSave && !text.starts_with('/')) {
      if (!self->file_panels_or_alert()) {
        self->apply_unsaved_answer(index, text, version, chosen, std::nullopt);  // as a cancelled panel
        return;
      }
      self->app().prompt_for_named_path(self->root, name).then([weak, index, text, version](auto path) {
        if (auto again = weak.lock()) again->apply_unsaved_answer(index, text, version, kSave, path);
      });
      return;
    }
    // The real path, not its text: a name that is not UTF-8 has a lossy text naming another file.
    self->apply_unsaved_answer(index, text, version, chosen, own_path);
  });
}

void AppRoot::apply_unsaved_answer(uint64_t index, const std::string& text, uint64_t version, size_t answer,
                                   std::optional<fs::path> save_path) {
  guard_prompt_open = false;
  redraw();
  bool same = index < buffers.size() && path_text(buffers[index]) == text && buffers[index].version() == version;
  // The request ends if the buffer is no longer the one asked about, on Cancel, which is answer 2,
  // or without a path, which means the save panel gave none.
  if (!same || !save_path || answer > kDontSave) {
    pending_guard.reset();
    return;
  }
  if (answer == kDontSave) {
    // The buffer stays dirty; the next step skips it because of this entry.
    if (pending_guard) pending_guard->declined.emplace_back(text, version);
    return;
  }
  if (*save_path == buffers[index].path() && buffers[index].changed_on_disk()) {
    // The guard waits for this answer as for its own: Cancel ends the request, the file untouched.
    guard_prompt_open = true;
    ask_before_overwrite(index, [index](AppRoot& self, bool overwrite) {
      self.guard_prompt_open = false;
      self.redraw();
      if (overwrite) {
        self.save_guarded_buffer(index, self.buffers[index].path());
      } else {
        self.pending_guard.reset();
      }
    });
    return;
  }
  save_guarded_buffer(index, *save_path);
}

// Saving can close a clean tab of the same file, which shifts later buffers: from index 3 with the
// duplicate at 1, the result is 2. So the returned index is checked, not the old one. A failed
// save ends the request, and a successful one leaves it pending for the next step.
void AppRoot::save_guarded_buffer(uint64_t index, const fs::path& path) {
  auto saved_at = save_buffer_as(index, path);
  if (!saved_at || buffers[*saved_at].dirty()) pending_guard.reset();
}

}  // namespace vyr
