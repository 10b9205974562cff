#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/watch_events.hpp"

namespace vyr {

// Watches one folder and everything below it (one inotify watch per folder, added as
// folders appear). A thread of its own reads the changes and queues them; the owner
// drains the queue when it likes. Dropping the watcher stops and joins that thread.
class Watcher {
 public:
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
  void stop();

  std::unique_ptr<State> state_;
};

}  // namespace vyr
