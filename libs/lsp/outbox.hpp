#pragma once

#include <condition_variable>
#include <deque>
#include <expected>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "buffer/rope.hpp"
#include "lsp/lsp_error.hpp"

namespace vyr {

// A message that carries a document's whole text. The text stays a rope (an O(1) copy) until
// the writer thread serialises it, so a large file never costs the UI thread a string.
struct DocumentMessage {
  nlohmann::json message;
  nlohmann::json::json_pointer text_at;  // where the text goes inside `message`
  Rope text;
  std::string uri;
  // A didChange: a newer one for the same document replaces it while it still waits.
  bool replaceable = false;
};

// One message for the server: framed bytes, or a document message framed on the writer thread.
struct OutgoingMessage {
  std::string framed;
  std::optional<DocumentMessage> document;
  // Only "initialize" may go out before the server has answered it.
  bool before_handshake = false;
};

// The messages waiting for a server's writer thread, in order. Nothing but "initialize" leaves
// until the handshake is done; a closed outbox refuses new messages with its error.
class Outbox {
 public:
  std::expected<void, LspError> push(OutgoingMessage message);
  // The server answered "initialize": `initialized` goes first, then everything that waited.
  void finish_handshake(OutgoingMessage initialized);
  // Drops what waits and refuses everything from now on with `error`.
  void close(LspError error);
  // Wakes the writer for good.
  void stop();
  // Blocks until a message may be written; none once stopped or closed.
  std::optional<OutgoingMessage> wait_next();
  // How many messages wait, for tests of the bound.
  size_t waiting() const;

 private:
  bool front_may_leave() const;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<OutgoingMessage> queue_;
  bool handshake_done_ = false;
  bool stopped_ = false;
  std::optional<LspError> failure_;
};

}  // namespace vyr
