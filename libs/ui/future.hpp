#pragma once

// A one-shot answer that arrives later (a prompt's button, a panel's paths, background work).
// The continuation always runs as a UI-thread task, never inside the call that sets the value.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vyr::ui {

using Poster = std::function<void(std::function<void()>)>;

template <typename T>
class Future;

template <typename T>
class Promise {
 public:
  void set(T value) const;
  Future<T> future() const;
  static Promise make(Poster post) {
    Promise p;
    p.state_->post = std::move(post);
    return p;
  }

 private:
  friend class Future<T>;
  struct State {
    std::mutex mutex;
    std::optional<T> value;
    std::function<void(T)> then;
    Poster post;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

template <typename T>
class Future {
 public:
  // Runs `then` on the UI thread once the value is there.
  void then(std::function<void(T)> then) const {
    std::unique_lock lock(state_->mutex);
    if (state_->value) {
      T v = std::move(*state_->value);
      state_->value.reset();
      lock.unlock();
      state_->post([then = std::move(then), v = std::move(v)]() mutable { then(std::move(v)); });
    } else {
      state_->then = std::move(then);
    }
  }

 private:
  friend class Promise<T>;
  explicit Future(std::shared_ptr<typename Promise<T>::State> s) : state_(std::move(s)) {}
  std::shared_ptr<typename Promise<T>::State> state_;
};

template <typename T>
void Promise<T>::set(T value) const {
  std::unique_lock lock(state_->mutex);
  if (!state_->then) {
    state_->value = std::move(value);
    return;
  }
  auto then = std::move(state_->then);
  state_->then = nullptr;
  lock.unlock();
  state_->post([then = std::move(then), v = std::move(value)]() mutable { then(std::move(v)); });
}

template <typename T>
Future<T> Promise<T>::future() const {
  return Future<T>(state_);
}

}  // namespace vyr::ui
