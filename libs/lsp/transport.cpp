/*
 * Reads and writes JSON messages, each preceded by a Content-Length header, over file descriptors.
 * On the way in, MessageReader::next() takes header lines and then a body from one buffer that
 * fill() tops up, and classify_message sorts a parsed message into a server message or a response.
 * On the way out, frame_message builds the whole message in memory, while write_message_with_text
 * streams a document's text from its rope through write_all. A stop descriptor that is not
 * negative can end a wait early.
 */
#include "lsp/transport.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

#include "base/fatal.hpp"
#include "base/utf8.hpp"

namespace vyr {
namespace {

// The most that one read asks for; fill() keeps at least this much room free.
constexpr size_t kReadChunk = 8192;
// A header line longer than this is not a header: the stream is garbage.
constexpr size_t kMaxHeaderLine = 64 * 1024;
// Matched with the colon and in this exact case; blanks after it are left to trim().
constexpr std::string_view kContentLength = "Content-Length:";
// Stands for the text in the serialised message; control chars keep it from meeting a URI.
constexpr std::string_view kTextMark = "\x01vyr document text\x01";
// Escaped text is written in pieces of about this size.
constexpr size_t kTextPiece = 64 * 1024;

std::string os_error_text(int error) { return std::generic_category().message(error); }

// Cuts spaces and tabs at both ends: "   7  " gives "7", and text of blanks alone gives an empty
// view.
std::string_view trim(std::string_view text) {
  constexpr std::string_view kBlank = " \t";
  size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// The whole text must be digits: "two", "-2", "2x", an empty text and a number beyond 64 bits all
// give nothing.
std::optional<uint64_t> parse_length(std::string_view text) {
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Waits until `fd` is ready for `events`; false when `stop_fd` became readable first.
std::expected<bool, std::string> wait_ready(int fd, short events, int stop_fd) {
  pollfd fds[2] = {{fd, events, 0}, {stop_fd, POLLIN, 0}};
  // Without a stop descriptor only the first entry is polled.
  const nfds_t count = stop_fd >= 0 ? 2 : 1;
  while (::poll(fds, count, -1) < 0) {
    if (errno != EINTR) return std::unexpected(os_error_text(errno));
  }
  // Any event on the stop descriptor counts, a closed writing end included, and it wins when both
  // are ready.
  return count == 1 || fds[1].revents == 0;
}

// Keeps an absent key (empty optional) apart from a key whose value is null (an optional holding a
// JSON null).
std::optional<nlohmann::json> member(const nlohmann::json& message, const char* key) {
  auto found = message.find(key);
  if (found == message.end()) return std::nullopt;
  return *found;
}

// Bytes that the JSON text of `c` takes, as nlohmann::json writes strings of valid UTF-8.
size_t escaped_size(unsigned char c) {
  switch (c) {
    case '"':
    case '\\':
    case '\b':
    case '\f':
    case '\n':
    case '\r':
    case '\t':
      return 2;
    default:
      return c < 0x20 ? 6 : 1;
  }
}

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (char ch : text) {
    // Where char is signed, a byte of a multi-byte char would be negative and pass for a control
    // char.
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
}

// Calls `take` with the rope's text, a leaf at a time, in order.
template <typename Take>
void for_each_chunk(const Rope& text, Take take) {
  for (uint64_t at = 0; at < text.len_bytes();) {
    auto [chunk, start] = text.chunk_at_byte(at);
    // The leaf may begin before `at`, so the bytes already passed are cut off.
    std::string_view rest = chunk.substr(static_cast<size_t>(at - start));
    take(rest);
    at += rest.size();
  }
}

}  // namespace

// Puts a mark where the text belongs, serialises the small message, then writes what stands before
// the mark, the escaped text and what stands after it. The whole text is never held in memory as
// one string.
std::expected<void, LspError> write_message_with_text(int fd, nlohmann::json message,
                                                      const nlohmann::json::json_pointer& text_at, const Rope& text,
                                                      int stop_fd) {
  std::string body;
  std::string mark;
  try {
    message[text_at] = std::string(kTextMark);
    body = message.dump();
    // The mark is searched for in its serialised form, with its quotes and escaped control chars,
    // as that is how it stands in the body.
    mark = nlohmann::json(std::string(kTextMark)).dump();
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(LspError::json(e.what()));
  }
  const size_t at = body.find(mark);
  if (at == std::string::npos) fatal("the text's place is missing from the message");
  // A first pass over the rope only counts, because the header with the length goes out before any
  // text.
  uint64_t text_bytes = 0;
  for_each_chunk(text, [&](std::string_view piece) {
    for (char c : piece) text_bytes += escaped_size(static_cast<unsigned char>(c));
  });
  // The mark's size includes its two quotes, so 2 is added back for the quotes around the text:
  // "a" and a line feed count 3 bytes and take 5 in the body.
  std::string out = std::string(kContentLength) + " " + std::to_string(body.size() - mark.size() + 2 + text_bytes) +
                    "\r\n\r\n" + body.substr(0, at) + '"';
  std::optional<std::string> failed;
  // Keeps the first error and writes nothing after it; the remaining calls return at once.
  auto flush = [&] {
    if (failed) return;
    if (auto written = write_all(fd, out, stop_fd); !written) failed = written.error();
    out.clear();
  };
  for_each_chunk(text, [&](std::string_view piece) {
    append_escaped(out, piece);
    if (out.size() >= kTextPiece) flush();
  });
  out += '"';
  out += std::string_view(body).substr(at + mark.size());
  flush();
  if (failed) return std::unexpected(LspError::io(*failed));
  return {};
}

std::expected<std::string, LspError> frame_message(const nlohmann::json& message) {
  std::string body;
  try {
    body = message.dump();
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(LspError::json(e.what()));
  }
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The method is looked at first, so a request from the server, which also has an id, does not pass
// for a response.
std::optional<LspEvent> classify_message(nlohmann::json message) {
  if (!message.is_object()) return std::nullopt;
  auto method = message.find("method");
  if (method != message.end() && method->is_string()) {
    return LspServerMessage{method->get<std::string>(), member(message, "params")};
  }
  auto id = message.find("id");
  // Parsed ids of zero or more are unsigned; the comparison is for numbers built as signed ones.
  // Fractions fail the integer check.
  const bool valid_id = id != message.end() && id->is_number_integer() && (id->is_number_unsigned() || *id >= 0);
  if (!valid_id) return std::nullopt;
  return LspResponse{id->get<uint64_t>(), member(message, "result"), member(message, "error")};
}

std::expected<void, std::string> write_all(int fd, std::string_view bytes, int stop_fd) {
  while (!bytes.empty()) {
    // Writes first and waits only when the descriptor takes nothing, so the stop descriptor is not
    // looked at while bytes keep flowing.
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return std::unexpected(os_error_text(errno));
    auto ready = wait_ready(fd, POLLOUT, stop_fd);
    if (!ready) return std::unexpected(ready.error());
    // A stop is not reported as an error, so success alone does not prove that every byte was
    // written.
    if (!*ready) return {};
  }
  return {};
}

// The unread bytes lie from begin_ up to end_ in buffer_, which starts with room for one read.
MessageReader::MessageReader(int fd, int stop_fd) : fd_(fd), stop_fd_(stop_fd), buffer_(kReadChunk) {}

// Adds the bytes of one read and gives their number; 0 means the end of the stream or a stop. It
// moves the unread bytes to the front and may resize the buffer, so iterators and pointers into it
// do not survive a call.
std::expected<size_t, std::string> MessageReader::fill() {
  if (begin_ > 0) {
    std::copy(buffer_.begin() + static_cast<ptrdiff_t>(begin_), buffer_.begin() + static_cast<ptrdiff_t>(end_),
              buffer_.begin());
    end_ -= begin_;
    begin_ = 0;
  }
  if (buffer_.size() - end_ < kReadChunk) buffer_.resize(end_ + kReadChunk);
  for (;;) {
    if (stop_fd_ >= 0) {
      auto ready = wait_ready(fd_, POLLIN, stop_fd_);
      if (!ready) return std::unexpected(ready.error());
      if (!*ready) return 0;
    }
    ssize_t got = ::read(fd_, buffer_.data() + end_, kReadChunk);
    if (got >= 0) {
      end_ += static_cast<size_t>(got);
      return static_cast<size_t>(got);
    }
    if (errno != EINTR && errno != EAGAIN) return std::unexpected(os_error_text(errno));
  }
}

std::expected<std::optional<std::string>, std::string> MessageReader::read_line() {
  // Counted from begin_, so it stays right when fill() moves the bytes, and no byte is searched
  // twice.
  size_t scanned = 0;  // bytes after begin_ known to hold no line feed
  for (;;) {
    auto from = buffer_.begin() + static_cast<ptrdiff_t>(begin_ + scanned);
    auto to = buffer_.begin() + static_cast<ptrdiff_t>(end_);
    if (auto line_end = std::find(from, to, '\n'); line_end != to) {
      std::string line(buffer_.begin() + static_cast<ptrdiff_t>(begin_), line_end + 1);
      begin_ = static_cast<size_t>(line_end - buffer_.begin()) + 1;
      // Checked on the whole line, once its line feed has arrived, so a char split between two
      // reads is not refused.
      if (!is_valid_utf8(line)) return std::unexpected("stream did not contain valid UTF-8");
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      return line;
    }
    scanned = end_ - begin_;
    if (scanned > kMaxHeaderLine) return std::unexpected("LSP header line too long");
    auto got = fill();
    if (!got) return std::unexpected(got.error());
    // A line cut off by the end is dropped and reported as a plain end.
    if (*got == 0) return std::nullopt;
  }
}

std::expected<std::string, std::string> MessageReader::read_body(uint64_t length) {
  std::string body;
  // next() has checked the length against the bound before this, so a huge header value cannot ask
  // for that much memory.
  body.reserve(length);
  while (body.size() < length) {
    if (begin_ == end_) {
      auto got = fill();
      if (!got) return std::unexpected(got.error());
      if (*got == 0) return std::unexpected("failed to fill whole buffer");
    }
    // Takes no more than this body needs; bytes of the next message stay in the buffer for the
    // next call.
    size_t take = std::min<size_t>(end_ - begin_, length - body.size());
    body.append(buffer_.data() + begin_, take);
    begin_ += take;
  }
  return body;
}

std::expected<std::optional<nlohmann::json>, std::string> MessageReader::next() {
  std::optional<uint64_t> length;
  for (;;) {
    auto line = read_line();
    if (!line) return std::unexpected(line.error());
    if (!*line) return std::nullopt;
    if ((*line)->empty()) break;
    std::string_view text = **line;
    // Assigned on every match, so a later header replaces an earlier one, and one that does not
    // parse clears it.
    if (text.starts_with(kContentLength)) length = parse_length(trim(text.substr(kContentLength.size())));
  }
  if (!length) return std::unexpected("missing Content-Length header");
  if (*length > kMaxMessageBytes)
    return std::unexpected("LSP message too large: " + std::to_string(*length) + " bytes");
  auto body = read_body(*length);
  if (!body) return std::unexpected(body.error());
  try {
    // The body is consumed by now, so even when parsing fails the buffer stands at the start of
    // the next message.
    return nlohmann::json::parse(*body);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace vyr
