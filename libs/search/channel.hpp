#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vyr::search {

// An unbounded one-way queue between two threads; it closes when the sender is dropped.
template <class T>
class Channel {
 public:
  class Sender {
   public:
    explicit Sender(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&&) noexcept = default;
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender() {
      if (channel_) channel_->close();
    }
    void send(T value) const { channel_->push(std::move(value)); }
    // Sends every value of `values` in order under one lock, and empties it.
    void send_all(std::vector<T>& values) const {
      channel_->push_all(values);
      values.clear();
    }

   private:
    std::shared_ptr<Channel> channel_;
  };

  // Blocks until values arrive and takes all of them at once, so that a busy sender wakes the
  // receiver once per batch rather than once per value; empty once closed and drained.
  std::deque<T> receive_all() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !queue_.empty() || closed_; });
    return std::exchange(queue_, {});
  }

 private:
  // The receiver waits only on an empty queue, so only the first value of a batch must wake it.
  void push(T value) {
    bool was_empty = false;
    {
      std::lock_guard lock(mutex_);
      was_empty = queue_.empty();
      queue_.push_back(std::move(value));
    }
    if (was_empty) ready_.notify_one();
  }
  void push_all(std::vector<T>& values) {
    if (values.empty()) return;
    bool was_empty = false;
    {
      std::lock_guard lock(mutex_);
      was_empty = queue_.empty();
      for (auto& value : values) queue_.push_back(std::move(value));
    }
    if (was_empty) ready_.notify_one();
  }
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_one();
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<T> queue_;
  bool closed_ = false;
};

}  // namespace vyr::search
