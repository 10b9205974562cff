#include "base/instance_listener.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <system_error>
#include <thread>

#include "base/instance_message.hpp"

namespace vyr {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxMessageBytes = 4 << 20;
// One deadline for a sender's whole message: a sender that stalls, or trickles a byte at a
// time, is dropped after it, and holds up no other sender meanwhile.
constexpr auto kMessageDeadline = std::chrono::seconds(2);
// Senders served at once; a newcomer beyond it drops the oldest, so idle connections cannot
// crowd out a real one.
constexpr size_t kMaxSenders = 64;

ino_t inode_of(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

bool sent_by_us(int connection) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  if (peer.uid == ::geteuid()) return true;
  std::fprintf(stderr, "vyr: ignored an open request from another user (uid %u)\n", peer.uid);
  return false;
}

void report_malformed() { std::fputs("vyr: ignored a malformed open request\n", stderr); }

struct Sender {
  UniqueFd connection;
  Clock::time_point deadline;
  std::string message;
};

enum class Progress { More, Complete, Failed };

// Takes what the sender has sent so far, without waiting.
Progress receive(Sender& sender) {
  std::array<char, 65536> buffer{};
  for (;;) {
    ssize_t got = ::recv(sender.connection.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (got == 0) return Progress::Complete;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Progress::More;
    if (got < 0 || sender.message.size() + static_cast<size_t>(got) > kMaxMessageBytes) return Progress::Failed;
    sender.message.append(buffer.data(), static_cast<size_t>(got));
  }
}

int poll_timeout_ms(const std::vector<Sender>& senders) {
  if (senders.empty()) return -1;
  auto first = std::ranges::min_element(senders, {}, &Sender::deadline)->deadline;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(first - Clock::now()).count();
  return static_cast<int>(std::clamp<int64_t>(left, 0, INT32_MAX));
}

}  // namespace

struct InstanceListener::State {
  std::filesystem::path socket_path;
  ino_t socket_inode = 0;
  UniqueFd socket;
  UniqueFd wake;
  OpenDocumentsHandler on_open;
  std::thread thread;

  // One poll loop serves every sender at once; the wake event ends it at once.
  void run() {
    std::vector<Sender> senders;
    std::vector<pollfd> fds;
    for (;;) {
      fds.assign({pollfd{socket.get(), POLLIN, 0}, pollfd{wake.get(), POLLIN, 0}});
      for (const Sender& sender : senders) fds.push_back({sender.connection.get(), POLLIN, 0});
      if (::poll(fds.data(), fds.size(), poll_timeout_ms(senders)) < 0) continue;
      if (fds[1].revents != 0) return;
      serve(senders, std::span(fds).subspan(2));
      if (fds[0].revents != 0) accept_senders(senders);
    }
  }

  void accept_senders(std::vector<Sender>& senders) {
    for (;;) {
      UniqueFd connection(::accept4(socket.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!connection.valid()) return;
      if (!sent_by_us(connection.get())) continue;
      if (senders.size() >= kMaxSenders) senders.erase(senders.begin());
      senders.push_back({std::move(connection), Clock::now() + kMessageDeadline, {}});
    }
  }

  // Reads from the senders that are ready; hands on complete messages, drops the failed and
  // the late. Closing a connection tells its sender the message was handled.
  void serve(std::vector<Sender>& senders, std::span<const pollfd> ready) {
    auto now = Clock::now();
    std::vector<Sender> waiting;
    for (size_t i = 0; i < senders.size(); ++i) {
      Progress progress = ready[i].revents != 0 ? receive(senders[i]) : Progress::More;
      if (progress == Progress::Complete) {
        hand_on(senders[i].message);
      } else if (progress == Progress::Failed || now >= senders[i].deadline) {
        report_malformed();
      } else {
        waiting.push_back(std::move(senders[i]));
      }
    }
    senders = std::move(waiting);
  }

  void hand_on(std::string_view message) {
    auto documents = decode_instance_message(message);
    if (!documents) return report_malformed();
    on_open(std::move(*documents));
  }

  void stop() {
    uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake.get(), &one, sizeof one);
    thread.join();
    // A later instance may have replaced a socket we lost; that one is not ours to remove.
    if (inode_of(socket_path) == socket_inode) ::unlink(socket_path.c_str());
  }
};

std::expected<InstanceListener, std::string> start_listening(UniqueFd socket, std::filesystem::path socket_path,
                                                             OpenDocumentsHandler on_open) {
  UniqueFd wake(::eventfd(0, EFD_CLOEXEC));
  if (!wake.valid()) return std::unexpected(std::generic_category().message(errno));
  auto state = std::make_unique<InstanceListener::State>();
  state->socket_inode = inode_of(socket_path);
  state->socket_path = std::move(socket_path);
  // Accepting never waits: the loop takes every pending sender and goes back to polling.
  if (int flags = ::fcntl(socket.get(), F_GETFL);
      flags < 0 || ::fcntl(socket.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    return std::unexpected(std::generic_category().message(errno));
  }
  state->socket = std::move(socket);
  state->wake = std::move(wake);
  state->on_open = std::move(on_open);
  state->thread = std::thread([raw = state.get()] { raw->run(); });
  return InstanceListener(std::move(state));
}

InstanceListener::InstanceListener(std::unique_ptr<State> state) : state_(std::move(state)) {}
InstanceListener::InstanceListener(InstanceListener&&) noexcept = default;
InstanceListener& InstanceListener::operator=(InstanceListener&& other) noexcept {
  if (this != &other) {
    if (state_) state_->stop();
    state_ = std::move(other.state_);
  }
  return *this;
}
InstanceListener::~InstanceListener() {
  if (state_) state_->stop();
}

const std::filesystem::path& InstanceListener::socket_path() const { return state_->socket_path; }

}  // namespace vyr
