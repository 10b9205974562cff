#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ui/action.hpp"
#include "ui/executor.hpp"
#include "ui/future.hpp"
#include "ui/keymap.hpp"
#include "ui/menu.hpp"
#include "ui/platform/platform.hpp"
#include "ui/window.hpp"

namespace vyr::ui {

class TextSystem;

// The application: windows in creation order, key bindings, menus, the UI-thread task queue,
// timers on the platform's clock and a pool of background threads.
class App {
 public:
  explicit App(Platform& platform, size_t background_threads = 4);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  Platform& platform() { return platform_; }
  TextSystem& text_system() { return *text_system_; }

  // Lifecycle callbacks, called by the platform.
  void on_launch(std::function<void(App&)> callback) { on_launch_ = std::move(callback); }
  void on_reopen(std::function<void(App&)> callback) { on_reopen_ = std::move(callback); }
  void on_open_documents(std::function<void(App&, std::vector<std::string>)> callback) {
    on_open_documents_ = std::move(callback);
  }
  void launch();
  void reopen();
  void open_documents(std::vector<std::string> urls);

  // Windows
  using RootBuilder = std::function<std::shared_ptr<View>(Window&, App&)>;
  std::shared_ptr<Window> open_window(const WindowOptions& options, const RootBuilder& build_root);
  const std::vector<std::shared_ptr<Window>>& windows() const { return windows_; }
  std::shared_ptr<Window> window(uint64_t id) const;
  std::shared_ptr<Window> active_window() const;
  void activate_window(uint64_t id) { active_window_ = id; }
  void close_window(uint64_t id);

  // Key bindings and menus
  Keymap& keymap() { return keymap_; }
  void set_menus(std::vector<Menu> menus);
  const std::vector<Menu>& menus() const { return menus_; }
  // A chosen menu item: its action goes to the active window, else to the global handlers.
  void dispatch_menu_action(const Action& action);
  void on_global_action(ActionTypeId type, std::function<void(const Action&, App&)> handler);
  bool dispatch_global_action(const Action& action);

  // Tasks. `post` may be called from any thread; the rest from the UI thread.
  void post(std::function<void()> task);
  void spawn(std::function<void(App&)> task);
  template <typename R>
  void spawn_background(std::function<R()> work, std::function<void(R, App&)> done);
  uint64_t schedule(std::chrono::nanoseconds delay, std::function<void(App&)> task);
  void cancel_timer(uint64_t id) { timers_.erase(id); }
  std::chrono::nanoseconds now() const { return platform_.now(); }
  std::optional<std::chrono::nanoseconds> next_timer_due() const;
  Poster poster() {
    return [this](std::function<void()> task) { post(std::move(task)); };
  }

  // One turn of the run loop: due timers, queued tasks, then redraws. True when it did anything.
  bool run_pending();
  bool background_busy() const { return background_running_.load() > 0; }
  // Blocks until a task is posted or no background work is left.
  void wait_for_background();

  // Services
  std::string read_clipboard() { return platform_.read_clipboard(); }
  void write_clipboard(std::string text) { platform_.write_clipboard(std::move(text)); }
  std::optional<std::string> file_panels_unavailable() const { return platform_.file_panels_unavailable(); }
  Future<PathsAnswer> prompt_for_paths(const PathPromptOptions& options);
  Future<NewPathAnswer> prompt_for_new_path(const std::filesystem::path& directory);
  Future<NewPathAnswer> prompt_for_named_path(const std::filesystem::path& directory, const std::string& suggested_name);
  std::vector<std::filesystem::path> read_clipboard_paths() { return platform_.read_clipboard_paths(); }
  void quit();
  bool quit_requested() const { return quit_requested_; }

 private:
  struct Timer {
    std::chrono::nanoseconds due;
    std::function<void(App&)> task;
  };
  bool run_due_timer();

  Platform& platform_;
  std::unique_ptr<TextSystem> text_system_;
  std::function<void(App&)> on_launch_, on_reopen_;
  std::function<void(App&, std::vector<std::string>)> on_open_documents_;
  std::vector<std::shared_ptr<Window>> windows_;
  uint64_t next_window_id_ = 1;
  uint64_t active_window_ = 0;
  Keymap keymap_;
  std::vector<Menu> menus_;
  std::vector<std::pair<ActionTypeId, std::function<void(const Action&, App&)>>> global_actions_;

  std::mutex tasks_mutex_;
  std::condition_variable tasks_posted_;
  std::vector<std::function<void()>> tasks_;
  std::map<uint64_t, Timer> timers_;
  uint64_t next_timer_id_ = 1;
  std::atomic<int> background_running_{0};
  bool quit_requested_ = false;
  ThreadPool pool_;  // last: its threads stop before the queues they post to go away
};

template <typename R>
void App::spawn_background(std::function<R()> work, std::function<void(R, App&)> done) {
  ++background_running_;
  pool_.submit([this, work = std::move(work), done = std::move(done)]() mutable {
    R result = work();
    post([this, done = std::move(done), result = std::move(result)]() mutable { done(std::move(result), *this); });
    {
      // Under the lock, so a waiter between its check and its sleep cannot miss the wake-up.
      std::lock_guard lock(tasks_mutex_);
      --background_running_;
    }
    tasks_posted_.notify_all();
  });
}

}  // namespace vyr::ui
