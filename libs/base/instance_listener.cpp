#include "base/instance_listener.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <system_error>
#include <thread>

namespace vyr {

namespace {

constexpr size_t kMaxMessageBytes = 4 << 20;
// A sender that stalls must not hold up the next one, nor shutdown, for long.
constexpr timeval kReadTimeout{2, 0};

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

std::optional<std::string> read_message(int connection) {
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &kReadTimeout, sizeof kReadTimeout);
  std::string message;
  std::array<char, 65536> buffer{};
  for (;;) {
    ssize_t got = ::recv(connection, buffer.data(), buffer.size(), 0);
    if (got == 0) return message;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || message.size() + static_cast<size_t>(got) > kMaxMessageBytes) return std::nullopt;
    message.append(buffer.data(), static_cast<size_t>(got));
  }
}

bool acceptable(std::string_view document) { return document.starts_with('/') || document.starts_with("file://"); }

// Nothing from the socket is trusted beyond its shape: every entry must be an absolute
// path or a file URL, and it is only handed on, never run.
std::optional<std::vector<std::string>> decode(std::string_view message) {
  std::vector<std::string> documents;
  if (!message.empty() && !message.ends_with('\0')) return std::nullopt;
  while (!message.empty()) {
    size_t end = message.find('\0');
    std::string_view document = message.substr(0, end);
    if (!acceptable(document)) return std::nullopt;
    documents.emplace_back(document);
    message.remove_prefix(end + 1);
  }
  return documents;
}

}  // namespace

struct InstanceListener::State {
  std::filesystem::path socket_path;
  ino_t socket_inode = 0;
  UniqueFd socket;
  UniqueFd wake;
  OpenDocumentsHandler on_open;
  std::thread thread;

  void run() {
    for (;;) {
      std::array<pollfd, 2> fds{pollfd{socket.get(), POLLIN, 0}, pollfd{wake.get(), POLLIN, 0}};
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[1].revents != 0) return;
      if (fds[0].revents == 0) continue;
      UniqueFd connection(::accept4(socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (connection.valid()) serve(connection.get());
    }
  }

  void serve(int connection) {
    if (!sent_by_us(connection)) return;
    auto message = read_message(connection);
    auto documents = message ? decode(*message) : std::nullopt;
    if (!documents) {
      std::fputs("vyr: ignored a malformed open request\n", stderr);
      return;
    }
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
