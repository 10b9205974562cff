#pragma once

#include <mutex>
#include <utility>
#include <vector>

namespace vyr {

// An unbounded queue from any number of threads to one reader that never blocks on it: senders
// append, the reader takes everything that arrived so far in one call.
template <typename T>
class Channel {
 public:
  void send(T value) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(value));
  }

  // Everything sent since the last call, in the order it was sent.
  std::vector<T> drain() {
    std::lock_guard lock(mutex_);
    return std::exchange(items_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<T> items_;
};

}  // namespace vyr
