/*
 * Passes messages from the threads that send to the one that calls wait_next, under one mutex.
 * Until finish_handshake runs, only a front message marked before_handshake may leave; afterwards
 * they go in queue order. Both close and stop empty the queue and end wait_next, but a later push
 * returns the stored error after close and quietly succeeds after a mere stop.
 */
#include "lsp/outbox.hpp"

#include <algorithm>

namespace vyr {

std::expected<void, LspError> Outbox::push(OutgoingMessage message) {
  {
    std::lock_guard lock(mutex_);
    if (failure_) return std::unexpected(*failure_);
    if (stopped_) return {};
    if (message.document && message.document->replaceable) {
      auto same_document = std::find_if(queue_.begin(), queue_.end(), [&](const OutgoingMessage& waiting) {
        return waiting.document && waiting.document->replaceable && waiting.document->uri == message.document->uri;
      });
      // The newer text takes the older one's place, ahead of any request made after it.
      if (same_document != queue_.end()) {
        *same_document = std::move(message);
        return {};
      }
    }
    queue_.push_back(std::move(message));
  }
  changed_.notify_all();
  return {};
}

void Outbox::finish_handshake(OutgoingMessage initialized) {
  {
    std::lock_guard lock(mutex_);
    if (failure_ || stopped_) return;
    // Insertion and flag change share one lock, so no waiting message can leave ahead of
    // "initialized".
    queue_.push_front(std::move(initialized));
    handshake_done_ = true;
  }
  changed_.notify_all();
}

void Outbox::close(LspError error) {
  {
    std::lock_guard lock(mutex_);
    // The first error is kept, so later sends report the original cause.
    if (!failure_) failure_ = std::move(error);
    queue_.clear();
  }
  changed_.notify_all();
}

void Outbox::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    queue_.clear();
  }
  changed_.notify_all();
}

bool Outbox::front_may_leave() const { return !queue_.empty() && (handshake_done_ || queue_.front().before_handshake); }

std::optional<OutgoingMessage> Outbox::wait_next() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stopped_ || failure_ || front_may_leave(); });
  if (stopped_ || failure_) return std::nullopt;
  OutgoingMessage message = std::move(queue_.front());
  queue_.pop_front();
  return message;
}

size_t Outbox::waiting() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace vyr
