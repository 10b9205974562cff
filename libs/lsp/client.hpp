#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/channel.hpp"
#include "base/process.hpp"
#include "base/unique_fd.hpp"
#include "buffer/language.hpp"
#include "buffer/rope.hpp"
#include "lsp/events.hpp"
#include "lsp/lsp_error.hpp"
#include "lsp/outbox.hpp"
#include "lsp/server_table.hpp"

namespace vyr {

// Called from the client's threads when events wait to be taken (at most once between two
// takes), so the owner can wake its UI thread.
using LspWake = std::function<void()>;

// How long a server may take to answer "initialize" before it counts as failed.
inline constexpr std::chrono::milliseconds kInitializeTimeout{10'000};

// One running language server. Sends never block: messages queue for a writer thread that owns
// the server's input, and a reader thread turns its output into events. Everything sent before
// the server has answered "initialize" waits for that answer; "initialized" then goes first.
// A server that has not answered "initialize" within its timeout, or that ends before answering
// it, fails with a text that says so (with its exit status and last line of standard error).
// Dropping the client kills the server's process group (the server and the helpers it
// started), reaps the server and joins its threads. The methods belong to one thread (the UI
// thread).
class LspClient {
 public:
  // The pipes of a started server: its non-blocking standard input, its output and its errors.
  struct Pipes {
    UniqueFd input;
    UniqueFd output;
    UniqueFd errors;
  };

  // Takes over a started server; `stop` is an eventfd. Use start_server.
  LspClient(ServerSpec spec, Child child, Pipes pipes, UniqueFd stop, LspWake wake,
            std::chrono::milliseconds initialize_timeout);
  LspClient(const LspClient&) = delete;
  LspClient& operator=(const LspClient&) = delete;
  ~LspClient();

  const ServerSpec& spec() const { return spec_; }
  pid_t pid() const { return child_.pid(); }

  // Ids start at 1 ("initialize") and grow by one per request; a refused send still uses one.
  std::expected<uint64_t, LspError> send_request(std::string_view method, const nlohmann::json& params);
  std::expected<void, LspError> send_notification(std::string_view method, const nlohmann::json& params);
  // "textDocument/didOpen" and "textDocument/didChange" with the whole text, serialised on the
  // writer thread. A didChange still waiting is replaced by a newer one for the same document.
  std::expected<void, LspError> open_document(const std::string& uri, std::string_view language_id, int64_t version,
                                              Rope text);
  std::expected<void, LspError> change_document(const std::string& uri, int64_t version, Rope text);

  // Everything that arrived since the last call, in order, followed by Closed once the process
  // has ended (on every call from then on). Never blocks.
  std::vector<LspEvent> take_events();
  std::optional<ExitStatus> exit_status() const { return exit_status_; }
  // Messages waiting for the writer thread.
  size_t waiting_messages() const { return outbox_.waiting(); }

 private:
  std::expected<void, LspError> queue(OutgoingMessage message);
  void emit(LspEvent event);
  void read_loop();
  void write_loop();
  void error_loop();
  // The answer to "initialize": lets the queue out, or closes it when the server refused.
  void finish_handshake(const LspResponse& answer);
  // Before the answer to "initialize": the failure once the server has ended or has taken too
  // long, nothing while it may still answer.
  std::optional<std::string> start_failure();
  // The last line the server wrote to standard error, once that has ended (waits briefly).
  std::string last_error_line();

  ServerSpec spec_;
  Child child_;
  Pipes pipes_;
  UniqueFd stop_;  // an eventfd: readable once the client is dropped
  LspWake wake_;
  uint64_t next_id_ = 1;
  std::optional<ExitStatus> exit_status_;
  std::chrono::milliseconds initialize_timeout_;
  std::chrono::steady_clock::time_point initialize_deadline_;
  std::atomic<bool> handshake_done_{false};
  bool start_failed_ = false;
  std::mutex errors_mutex_;
  std::condition_variable errors_ended_cv_;
  std::string error_tail_;  // the end of standard error, bounded
  bool errors_ended_ = false;
  Outbox outbox_;
  Channel<LspEvent> events_;
  std::atomic<bool> wake_pending_{false};
  std::thread reader_;
  std::thread writer_;
  std::thread error_reader_;
};

// The initialize request's params for a workspace root.
nlohmann::json initialize_params(const std::filesystem::path& root);

// Starts the server of `spec` in `root` (found on PATH as `spec.command`; a name holding "/" is
// taken as it is) and sends "initialize". Only the end of standard error is kept, for a failure.
std::expected<std::unique_ptr<LspClient>, LspError> start_server(
    const ServerSpec& spec, const std::filesystem::path& root, LspWake wake = {},
    std::chrono::milliseconds initialize_timeout = kInitializeTimeout);
// The same for the server of `language` in the server table.
std::expected<std::unique_ptr<LspClient>, LspError> start_server(Language language, const std::filesystem::path& root,
                                                                 LspWake wake = {});

}  // namespace vyr
