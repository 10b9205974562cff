#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/watch_events.hpp"

namespace vyr {

// Watches one folder and everything below it (one inotify watch per folder, added as
// folders appear). A thread of its own reads the changes and queues them; the owner
// drains the queue when it likes. Dropping the watcher stops and joins that thread.
class Watcher {
 public:
  class Setup;

  // `skipped`: folders below the root that are not watched, nor anything inside them.
  static std::expected<Watcher, std::string> start(const std::filesystem::path& root,
                                                   std::vector<std::filesystem::path> skipped = {});

  Watcher(Watcher&&) noexcept;
  Watcher& operator=(Watcher&&) noexcept;
  ~Watcher();

  // Everything queued since the last call, oldest first; never blocks.
  std::vector<WatchItem> drain();
  const std::filesystem::path& root() const;

 private:
  struct State;
  explicit Watcher(std::unique_ptr<State> state);
  // The state with its inotify descriptor and the root watched, nothing below it yet.
  static std::expected<std::unique_ptr<State>, std::string> open_state(const std::filesystem::path& root,
                                                                        std::vector<std::filesystem::path> skipped);
  void stop();

  std::unique_ptr<State> state_;
};

// A watcher set up along a walk of the caller's own, so the tree is read once: the walk tells each
// folder before it reads it (from any of its threads), which is then watched at once, so no later
// change in it is missed; `start` walks what the caller's walk left unread and runs the watcher.
// Changes meanwhile wait in the kernel's queue.
class Watcher::Setup {
 public:
  // Watches the root alone.
  static std::expected<Setup, std::string> open(const std::filesystem::path& root);

  Setup(Setup&&) noexcept;
  Setup& operator=(Setup&&) noexcept;
  ~Setup();

  // A folder below the root met by the walk, relative to the root: `entered` when the walk reads it
  // (it is watched now), else one it leaves unread (it is walked and watched by `start`). Thread-safe.
  void add_folder(std::string_view relative, bool entered);
  // With `walked` false the caller's walk did not happen or failed, and the whole tree is walked.
  Watcher start(bool walked) &&;

 private:
  friend class Watcher;
  explicit Setup(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace vyr
