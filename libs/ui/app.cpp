/*
 * Runs the UI thread's work in turns: run_pending fires due timers, runs the queued tasks and then
 * redraws dirty windows. Other threads hand work over through post, which queues it under a mutex
 * and wakes both a waiting thread and the platform. The stored id of the active window decides
 * where a menu action goes first, with the global handlers as fallback. The path prompts turn
 * platform callbacks into futures whose promises are built on the same post.
 */
#include "ui/app.hpp"

#include <algorithm>

#include "ui/text/text_system.hpp"

namespace vyr::ui {

App::App(Platform& platform, size_t background_threads)
    : platform_(platform), text_system_(std::make_unique<TextSystem>()), pool_(background_threads) {}

// The windows go first: their views may own threads that post here until they are joined.
App::~App() { windows_.clear(); }

void App::launch() {
  if (on_launch_) on_launch_(*this);
}

void App::reopen() {
  if (on_reopen_) on_reopen_(*this);
}

void App::open_documents(std::vector<std::string> urls) {
  if (on_open_documents_) on_open_documents_(*this, std::move(urls));
}

std::shared_ptr<Window> App::open_window(const WindowOptions& options, const RootBuilder& build_root) {
  auto window = std::make_shared<Window>(*this, next_window_id_++, platform_.open_window(options), options);
  // Listed and made active before its root is built, so build_root can already reach the window
  // through the App.
  windows_.push_back(window);
  active_window_ = window->id();
  window->set_root(build_root(*window, *this));
  window->refresh();
  return window;
}

std::shared_ptr<Window> App::window(uint64_t id) const {
  for (const auto& w : windows_) {
    if (w->id() == id) return w;
  }
  return nullptr;
}

std::shared_ptr<Window> App::active_window() const {
  // The remembered id may belong to a closed window, or still be 0, which no window has because
  // ids start at 1. The most recently opened window left then stands in.
  if (auto w = window(active_window_)) return w;
  return windows_.empty() ? nullptr : windows_.back();
}

void App::close_window(uint64_t id) {
  std::erase_if(windows_, [&](const auto& w) { return w->id() == id; });
}

void App::set_menus(std::vector<Menu> menus) {
  menus_ = std::move(menus);
  platform_.set_menus(menus_, keymap_);
}

void App::dispatch_menu_action(const Action& action) {
  if (auto w = active_window(); w && w->dispatch_action(action)) return;
  dispatch_global_action(action);
}

void App::on_global_action(ActionTypeId type, std::function<void(const Action&, App&)> handler) {
  global_actions_.emplace_back(type, std::move(handler));
}

bool App::dispatch_global_action(const Action& action) {
  // The first handler registered for a type takes the action; a later one for the same type is not
  // reached.
  for (auto& [type, handler] : global_actions_) {
    if (type == action.type_id()) {
      handler(action, *this);
      return true;
    }
  }
  return false;
}

void App::post(std::function<void()> task) {
  {
    std::lock_guard lock(tasks_mutex_);
    tasks_.push_back(std::move(task));
  }
  tasks_posted_.notify_all();
  platform_.wake();
}

void App::spawn(std::function<void(App&)> task) {
  post([this, task = std::move(task)] { task(*this); });
}

uint64_t App::schedule(std::chrono::nanoseconds delay, std::function<void(App&)> task) {
  uint64_t id = next_timer_id_++;
  timers_.emplace(id, Timer{now() + delay, std::move(task)});
  return id;
}

// An absolute time on the platform's clock, not a remaining delay; empty when no timer is set.
std::optional<std::chrono::nanoseconds> App::next_timer_due() const {
  std::optional<std::chrono::nanoseconds> due;
  for (const auto& [id, t] : timers_) {
    if (!due || t.due < *due) due = t.due;
  }
  return due;
}

bool App::run_due_timer() {
  // The map is ordered by id and min_element keeps the first minimum, so timers due at the same
  // moment run in the order they were scheduled.
  auto due = std::ranges::min_element(timers_, {}, [](const auto& entry) { return entry.second.due; });
  if (due == timers_.end() || due->second.due > now()) return false;
  // The task is moved out and its entry erased before it runs, so it may schedule or cancel timers
  // freely, its own id included.
  auto task = std::move(due->second.task);
  timers_.erase(due);
  task(*this);
  return true;
}

bool App::run_pending() {
  // The desktop hands a key's echo over with the key, in the same batch of events.
  for (auto& w : windows_) w->forget_key_echo();
  bool did = false;
  while (run_due_timer()) did = true;
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard lock(tasks_mutex_);
    // Swapped out so that tasks run without the lock: one that posts would otherwise deadlock.
    // What it posts waits for the next turn.
    tasks.swap(tasks_);
  }
  for (auto& t : tasks) t();
  did = did || !tasks.empty();
  auto windows = windows_;  // a redraw may open or close windows
  for (auto& w : windows) {
    if (w->dirty()) {
      w->draw();
      did = true;
    }
  }
  return did;
}

void App::wait_for_background() {
  std::unique_lock lock(tasks_mutex_);
  // A background job posts its result before it lowers the count, so this cannot end on a zero
  // count with a result still unposted.
  tasks_posted_.wait(lock, [&] { return !tasks_.empty() || background_running_.load() == 0; });
}

Future<PathsAnswer> App::prompt_for_paths(const PathPromptOptions& options) {
  // The callback holds its own copy of the promise, so the platform may answer after this function
  // has returned.
  auto promise = Promise<PathsAnswer>::make(poster());
  platform_.prompt_for_paths(options, [promise](PathsAnswer answer) { promise.set(std::move(answer)); });
  return promise.future();
}

Future<NewPathAnswer> App::prompt_for_new_path(const std::filesystem::path& directory) {
  auto promise = Promise<NewPathAnswer>::make(poster());
  platform_.prompt_for_new_path(directory, [promise](NewPathAnswer answer) { promise.set(std::move(answer)); });
  return promise.future();
}

Future<NewPathAnswer> App::prompt_for_named_path(const std::filesystem::path& directory,
                                                 const std::string& suggested_name) {
  auto promise = Promise<NewPathAnswer>::make(poster());
  platform_.prompt_for_named_path(directory, suggested_name,
                                  [promise](NewPathAnswer answer) { promise.set(std::move(answer)); });
  return promise.future();
}

void App::quit() {
  quit_requested_ = true;
  platform_.quit();
}

}  // namespace vyr::ui
