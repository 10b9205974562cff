/*
 * Starts a language server as a child process and exchanges JSON-RPC messages with it over its
 * pipes. Calls on the owner's thread put messages in outbox_, from which write_loop sends them,
 * while read_loop turns server output into events that take_events hands back; error_loop keeps
 * the tail of standard error for failure texts. start_server sends "initialize" as the first
 * request, and handshake_done_ separates a server that ends or stays silent during start, which
 * take_events reports through start_failure, from one that ends later. The threads share
 * wake_pending_ to limit wake calls to one per take.
 */
#include "lsp/client.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>

#include "base/file_url.hpp"
#include "base/path_lookup.hpp"
#include "base/utf8.hpp"
#include "buffer/text_util.hpp"
#include "lsp/transport.hpp"

namespace vyr {
namespace {

// start_server sends "initialize" before it hands the client out, so the first id drawn from
// next_id_ is this one; send_request and read_loop both recognise the handshake by it.
constexpr uint64_t kInitializeId = 1;
// Enough of standard error for its last line; the rest is dropped as it arrives.
constexpr size_t kErrorTailBytes = 4096;
constexpr size_t kErrorLineBytes = 300;
// How long a failure waits for the standard error of a server that has ended.
constexpr std::chrono::milliseconds kErrorDrainWait{300};

nlohmann::json request(uint64_t id, std::string_view method, const nlohmann::json& params) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}

nlohmann::json notification(std::string_view method, const nlohmann::json& params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
}

// The empty document part tells write_loop that these bytes are complete and can be written as
// they are.
std::expected<OutgoingMessage, LspError> framed(const nlohmann::json& message) {
  auto bytes = frame_message(message);
  if (!bytes) return std::unexpected(bytes.error());
  return OutgoingMessage{std::move(*bytes), std::nullopt};
}

// What a refused "initialize" says: its message, else the whole error value.
std::string refusal_text(const nlohmann::json& error) {
  auto message = error.find("message");
  std::string text = message != error.end() && message->is_string() ? message->get<std::string>() : error.dump();
  return "initialize failed: " + text;
}

// "exited with status 127" or "was stopped by signal 9".
std::string exit_text(const ExitStatus& status) {
  // A status with neither a signal nor a code reads "exited with status -1".
  if (status.signal) return "was stopped by signal " + std::to_string(*status.signal);
  return "exited with status " + std::to_string(status.code.value_or(-1));
}

// The last line of `tail` that holds more than white space, bounded.
std::string last_line(std::string_view tail) {
  // Walks back line by line: for "boom\n\n" the first two rounds find nothing after the newlines
  // at 5 and 4, and the third, with no newline left, returns "boom". The check for an empty tail
  // also keeps tail.size() - 1 from wrapping round.
  while (!tail.empty()) {
    const size_t start = tail.rfind('\n', tail.size() - 1);
    std::string_view line = trim_white_space(start == std::string_view::npos ? tail : tail.substr(start + 1));
    if (!line.empty()) return utf8_lossy(utf8_head(line, kErrorLineBytes));
    if (start == std::string_view::npos) break;
    tail = tail.substr(0, start);
  }
  return {};
}

}  // namespace

nlohmann::json initialize_params(const std::filesystem::path& root) {
  // These kinds go under codeActionLiteralSupport, which tells a server that it may answer with
  // CodeAction literals and not just bare commands.
  const nlohmann::json kinds = {"quickfix",         "refactor", "refactor.extract",      "refactor.inline",
                                "refactor.rewrite", "source",   "source.organizeImports"};
  const std::string root_uri = path_to_uri(root);
  return {
      {"processId", ::getpid()},
      {"rootUri", root_uri},
      // Some servers look only here for the workspace: without it pyright never sees the files
      // that are not open, so references and renames miss them.
      {"workspaceFolders", {{{"uri", root_uri}, {"name", root.filename().string()}}}},
      {"capabilities",
       {{"textDocument",
         {{"hover", {{"contentFormat", {"markdown", "plaintext"}}}},
          {"publishDiagnostics", {{"relatedInformation", true}}},
          {"codeAction",
           {{"dynamicRegistration", false}, {"codeActionLiteralSupport", {{"codeActionKind", {{"valueSet", kinds}}}}}}},
          {"rename", nlohmann::json::object()},
          {"references", nlohmann::json::object()}}}}},
  };
}

LspClient::LspClient(ServerSpec spec, Child child, Pipes pipes, UniqueFd stop, LspWake wake,
                     std::chrono::milliseconds initialize_timeout)
    : spec_(std::move(spec)),
      child_(std::move(child)),
      pipes_(std::move(pipes)),
      stop_(std::move(stop)),
      wake_(std::move(wake)),
      initialize_timeout_(initialize_timeout),
      initialize_deadline_(std::chrono::steady_clock::now() + initialize_timeout) {
  // The threads start in the body, once all members are built, because they use the pipes, the
  // outbox and the mutex at once.
  reader_ = std::thread([this] { read_loop(); });
  writer_ = std::thread([this] { write_loop(); });
  error_reader_ = std::thread([this] { error_loop(); });
}

LspClient::~LspClient() {
  uint64_t one = 1;
  // The wake-ups come before the joins: the eventfd interrupts waits on the pipes, and
  // outbox_.stop() ends the writer's wait for a message. Joining first could block for as long as
  // the server stays quiet.
  [[maybe_unused]] ssize_t woke = ::write(stop_.get(), &one, sizeof one);
  outbox_.stop();
  child_.kill();
  reader_.join();
  writer_.join();
  error_reader_.join();
  // child_ reaps the killed server as it goes.
}

std::expected<void, LspError> LspClient::queue(OutgoingMessage message) { return outbox_.push(std::move(message)); }

std::expected<uint64_t, LspError> LspClient::send_request(std::string_view method, const nlohmann::json& params) {
  const uint64_t id = next_id_++;
  auto message = framed(request(id, method, params));
  if (!message) return std::unexpected(message.error());
  // Only this message may leave the outbox before the server has answered; others sent meanwhile
  // stay queued.
  message->before_handshake = id == kInitializeId;
  if (auto queued = queue(std::move(*message)); !queued) return std::unexpected(queued.error());
  return id;
}

std::expected<void, LspError> LspClient::send_notification(std::string_view method, const nlohmann::json& params) {
  auto message = framed(notification(method, params));
  if (!message) return std::unexpected(message.error());
  return queue(std::move(*message));
}

std::expected<void, LspError> LspClient::open_document(const std::string& uri, std::string_view language_id,
                                                       int64_t version, Rope text) {
  // The text stays a Rope here, and the empty "text" is the slot that text_at names for the writer
  // thread. The final false marks the message as not replaceable, so a later didChange cannot
  // overwrite the didOpen it depends on.
  nlohmann::json params = {
      {"textDocument", {{"uri", uri}, {"languageId", language_id}, {"version", version}, {"text", ""}}}};
  DocumentMessage document{notification("textDocument/didOpen", params),
                           nlohmann::json::json_pointer("/params/textDocument/text"), std::move(text), uri, false};
  return queue(OutgoingMessage{{}, std::move(document)});
}

std::expected<void, LspError> LspClient::change_document(const std::string& uri, int64_t version, Rope text) {
  // A change without a range stands for the whole document in LSP, so a waiting didChange can give
  // way to a newer one without losing an edit; the final true permits that.
  nlohmann::json params = {{"textDocument", {{"uri", uri}, {"version", version}}},
                           {"contentChanges", {{{"text", ""}}}}};
  DocumentMessage document{notification("textDocument/didChange", params),
                           nlohmann::json::json_pointer("/params/contentChanges/0/text"), std::move(text), uri, true};
  return queue(OutgoingMessage{{}, std::move(document)});
}

std::vector<LspEvent> LspClient::take_events() {
  // Cleared before draining: an event that arrives after the drain then finds the flag false and
  // wakes the owner again. In the opposite order, one arriving between the two steps would cause
  // no wake and sit unnoticed.
  wake_pending_ = false;
  std::vector<LspEvent> events = events_.drain();
  if (!exit_status_) {
    // An error from try_wait and a child that is still running both leave exit_status_ empty, so
    // the next call asks again.
    if (auto ended = child_.try_wait(); ended && *ended) exit_status_ = **ended;
  }
  // Runs after the exit check so that a dead server is reported by its status and not as a
  // timeout. The outbox gets the same text as the event, without the prefix that LspError::io
  // adds.
  if (auto failure = start_failure()) {
    outbox_.close(LspError{LspErrorKind::Io, *failure});
    events.emplace_back(LspFailed{std::move(*failure)});
  }
  if (exit_status_) events.emplace_back(LspClosed{});
  return events;
}

std::optional<std::string> LspClient::start_failure() {
  // Reports at most once, and not after an answer to "initialize", even a refusal, which
  // finish_handshake reports itself.
  if (start_failed_ || handshake_done_) return std::nullopt;
  std::string text;
  if (exit_status_) {
    text = spec_.name + " " + exit_text(*exit_status_);
    if (std::string line = last_error_line(); !line.empty()) text += ": " + line;
  } else if (std::chrono::steady_clock::now() >= initialize_deadline_) {
    // Rounded up so that a timeout below one second does not read as 0 s: 200 ms gives 1 s, 1500
    // ms gives 2 s.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(initialize_timeout_).count();
    text = spec_.name + " did not answer initialize within " + std::to_string(seconds) + " s";
  } else {
    return std::nullopt;
  }
  start_failed_ = true;
  return text;
}

// The wait releases errors_mutex_, which lets error_loop append the remaining output. It is
// limited because a helper that inherited the pipe can hold it open after the server has exited;
// whatever was gathered by then is used.
std::string LspClient::last_error_line() {
  std::unique_lock lock(errors_mutex_);
  // The server has ended: what it wrote last is in the pipe or on its way to error_tail_.
  errors_ended_cv_.wait_for(lock, kErrorDrainWait, [&] { return errors_ended_; });
  return last_line(error_tail_);
}

void LspClient::error_loop() {
  std::array<char, 4096> chunk{};
  const int fd = pipes_.errors.get();
  // Without a standard error pipe the loop is skipped and the end is flagged at once, so
  // last_error_line does not wait out its limit.
  while (fd >= 0) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Stop wins over pending output. A hang-up on the pipe needs no case of its own, since read
    // then returns the rest and finally 0.
    if (fds[1].revents != 0) break;
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    // Taken only after read, so the lock is not held while this thread waits for output.
    std::lock_guard lock(errors_mutex_);
    error_tail_.append(chunk.data(), static_cast<size_t>(got));
    // With 4000 bytes kept and 500 new ones, the oldest 404 go and 4096 remain.
    if (error_tail_.size() > kErrorTailBytes) error_tail_.erase(0, error_tail_.size() - kErrorTailBytes);
  }
  {
    std::lock_guard lock(errors_mutex_);
    errors_ended_ = true;
  }
  errors_ended_cv_.notify_all();
}

void LspClient::emit(LspEvent event) {
  events_.send(std::move(event));
  // The event is queued before the flag is tested, so the woken owner finds it. The exchange lets
  // just one emitting thread call wake_ until take_events clears the flag.
  if (!wake_pending_.exchange(true) && wake_) wake_();
}

void LspClient::finish_handshake(const LspResponse& answer) {
  if (answer.error) {
    std::string text = refusal_text(*answer.error);
    // A refusal goes two ways: later sends get it as an error from the outbox, and the owner gets
    // it as an event.
    outbox_.close(LspError::io(text));
    emit(LspFailed{std::move(text)});
    return;
  }
  auto initialized = framed(notification("initialized", nlohmann::json::object()));
  outbox_.finish_handshake(std::move(*initialized));
}

void LspClient::read_loop() {
  MessageReader reader(pipes_.output.get(), stop_.get());
  for (;;) {
    auto message = reader.next();
    // Nothing the server is sent from now on could be answered.
    if (!message) {
      outbox_.close(LspError::io(message.error()));
      return emit(LspReadError{message.error()});
    }
    if (!*message) {
      // Before the handshake the end is a failure: take_events tells it, with the exit status,
      // and closes the queue with it.
      if (!handshake_done_) {
        // No event is queued here; the wake alone prompts the owner to call take_events, which
        // looks up the exit.
        if (!wake_pending_.exchange(true) && wake_) wake_();
        return;
      }
      outbox_.close(LspError::io("the language server closed its output"));
      return emit(LspClosed{});
    }
    auto event = classify_message(std::move(**message));
    if (!event) continue;
    auto* response = std::get_if<LspResponse>(&*event);
    // The answer to "initialize" is consumed here and does not reach the owner as an LspResponse.
    // The flag is set before the answer is handled, which keeps start_failure from reporting a
    // refusal a second time.
    if (!handshake_done_ && response && response->id == kInitializeId) {
      handshake_done_ = true;
      finish_handshake(*response);
      continue;
    }
    emit(std::move(*event));
  }
}

void LspClient::write_loop() {
  // A server that has gone away makes writes fail with EPIPE instead of stopping the program.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  // The mask applies to this thread alone and must be in place before its first write.
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  while (auto message = outbox_.wait_next()) {
    if (message->document) {
      DocumentMessage& document = *message->document;
      auto written = write_message_with_text(pipes_.input.get(), std::move(document.message), document.text_at,
                                             document.text, stop_.get());
      if (!written) {
        outbox_.close(written.error());
        return emit(LspFailed{written.error().text});
      }
      continue;
    }
    if (auto written = write_all(pipes_.input.get(), message->framed, stop_.get()); !written) {
      LspError error = LspError::io(written.error());
      outbox_.close(error);
      return emit(LspFailed{error.text});
    }
  }
}

std::expected<std::unique_ptr<LspClient>, LspError> start_server(const ServerSpec& spec,
                                                                 const std::filesystem::path& root, LspWake wake,
                                                                 std::chrono::milliseconds initialize_timeout) {
  // Checked before spawning so that a missing program gets its own error kind.
  if (!find_executable(spec.command)) return std::unexpected(LspError::not_on_path(spec));
  SpawnOptions options;
  options.argv.push_back(spec.command);
  options.argv.insert(options.argv.end(), spec.args.begin(), spec.args.end());
  options.cwd = root;
  options.stdin_mode = Stdio::Pipe;
  options.stdout_mode = Stdio::Pipe;
  options.stderr_mode = Stdio::Pipe;
  // Node servers start helpers (tsserver, workers): killing the group ends them with the server.
  options.own_process_group = true;
  auto child = spawn(options);
  if (!child) return std::unexpected(LspError::spawn(spec, child.error()));
  LspClient::Pipes pipes{child->take_stdin(), child->take_stdout(), child->take_stderr()};
  if (!pipes.input.valid()) return std::unexpected(LspError::io("missing language-server stdin"));
  if (!pipes.output.valid()) return std::unexpected(LspError::io("missing language-server stdout"));
  ::fcntl(pipes.input.get(), F_SETFL, ::fcntl(pipes.input.get(), F_GETFL) | O_NONBLOCK);
  // The counter starts at 0, so the descriptor is not readable until the destructor writes 1;
  // error_loop polls it without reading, which leaves it readable.
  UniqueFd stop(::eventfd(0, EFD_CLOEXEC));
  if (!stop.valid()) return std::unexpected(LspError::io("cannot create an event descriptor"));
  auto client = std::make_unique<LspClient>(spec, std::move(*child), std::move(pipes), std::move(stop),
                                            std::move(wake), initialize_timeout);
  auto sent = client->send_request("initialize", initialize_params(root));
  // Returning here destroys the client, which kills the server just started and joins its threads.
  if (!sent) return std::unexpected(sent.error());
  return client;
}

std::expected<std::unique_ptr<LspClient>, LspError> start_server(Language language, const std::filesystem::path& root,
                                                                 LspWake wake) {
  auto spec = server_for_language(language);
  if (!spec) return std::unexpected(LspError::unsupported_language(language));
  return start_server(*spec, root, std::move(wake));
}

}  // namespace vyr
