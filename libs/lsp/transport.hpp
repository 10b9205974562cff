#pragma once

// JSON-RPC over a server's standard streams: each message is a "Content-Length" header block
// followed by that many bytes of JSON.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "buffer/rope.hpp"
#include "lsp/events.hpp"
#include "lsp/lsp_error.hpp"

namespace vyr {

// The largest message body read (64 MiB); a larger one ends the reader.
constexpr uint64_t kMaxMessageBytes = 64ull * 1024 * 1024;

// The header and compact JSON body of one message.
std::expected<std::string, LspError> frame_message(const nlohmann::json& message);

// Writes `message` framed, as frame_message would with the string `text` at `text_at`, to the
// non-blocking descriptor `fd` (waiting and giving up as write_all does). The text is escaped and
// written a piece at a time: a large file's text is never held whole beside its rope, which the
// string, its escaped copy and the framed message would each have been.
std::expected<void, LspError> write_message_with_text(int fd, nlohmann::json message,
                                                      const nlohmann::json::json_pointer& text_at, const Rope& text,
                                                      int stop_fd);

// What a message from a server means to the client; none for a message with neither a string
// "method" nor a non-negative integer "id".
std::optional<LspEvent> classify_message(nlohmann::json message);

// Writes all of `bytes` to the non-blocking descriptor `fd`, waiting while the pipe is full.
// Gives up without an error when `stop_fd` becomes readable. The error is the system's text.
std::expected<void, std::string> write_all(int fd, std::string_view bytes, int stop_fd);

// Reads framed messages from a server's output through an 8 KiB buffer.
class MessageReader {
 public:
  // `stop_fd`, when valid, ends reading as if the output had ended once it becomes readable.
  explicit MessageReader(int fd, int stop_fd = -1);

  // The next message; none at the end of the output; the failure's text when the stream is
  // not a valid sequence of messages (the reader is then of no further use).
  std::expected<std::optional<nlohmann::json>, std::string> next();

 private:
  // Appends what one read brings; 0 at the end of the output.
  std::expected<size_t, std::string> fill();
  // One header line without its line break; none at the end of the output.
  std::expected<std::optional<std::string>, std::string> read_line();
  std::expected<std::string, std::string> read_body(uint64_t length);

  int fd_;
  int stop_fd_;
  std::vector<char> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
};

}  // namespace vyr
