/*
 * Decides whether this process becomes the one running instance or passes its documents to an
 * instance already there. claim_instance checks the private folder, takes an exclusive lock in it
 * and looks for the socket file. If something accepts a connection there, the documents are sent
 * and the call waits for the hang-up; if the connection is refused, the stale file is removed.
 * With no socket left, a new one is bound and given to start_listening. The lock is held until
 * claim_instance returns, which keeps these steps from interleaving between two starting
 * processes.
 */
#include "base/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "base/instance_listener.hpp"
#include "base/unique_fd.hpp"

namespace vyr {

namespace {

constexpr const char* kSocketName = "instance.sock";
constexpr const char* kLockName = "instance.lock";
// How long a later instance waits for the running one to take its documents.
constexpr timeval kAnswerTimeout{5, 0};

std::string os_error_text(int error) { return std::generic_category().message(error); }

std::expected<sockaddr_un, std::string> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // On Linux sun_path holds 108 bytes, so 107 is the longest path that fits; the zeroed struct
  // supplies the NUL after it.
  if (path.native().size() >= sizeof address.sun_path) {
    return std::unexpected("the socket path " + path.string() + " is too long");
  }
  std::memcpy(address.sun_path, path.c_str(), path.native().size());
  return address;
}

const sockaddr* as_sockaddr(const sockaddr_un& address) { return reinterpret_cast<const sockaddr*>(&address); }

// Two instances starting together must not both find the socket dead and both bind.
std::expected<UniqueFd, std::string> lock_folder(const std::filesystem::path& folder) {
  auto path = folder / kLockName;
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) return std::unexpected("cannot open " + path.string() + ": " + os_error_text(errno));
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return std::unexpected("cannot lock " + path.string() + ": " + os_error_text(errno));
  }
  // The lock belongs to the open descriptor, so it lasts as long as the caller keeps this one.
  return fd;
}

// Whether a socket file is there; anything else at its place, or someone else's, is refused.
std::expected<bool, std::string> socket_file_exists(const std::filesystem::path& path) {
  struct stat info {};
  // lstat looks at the entry itself, so a symbolic link at this place is refused even when it
  // leads to a socket.
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return false;
    return std::unexpected("cannot inspect " + path.string() + ": " + os_error_text(errno));
  }
  if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) {
    return std::unexpected(path.string() + " is not a socket of this user");
  }
  return true;
}

// Asks the kernel which user serves the other end, before any document is sent.
bool served_by_us(int connection) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// Builds the form decode_instance_message accepts. Relative paths are made absolute here, since
// the running instance may have another working folder: "a.txt" from /home becomes "/home/a.txt"
// and a NUL. No documents give an empty message.
std::string encode(const std::vector<std::string>& documents) {
  std::string message;
  for (const auto& document : documents) {
    if (document.starts_with("file://")) {
      message += document;
    } else {
      std::error_code ec;
      auto absolute = std::filesystem::absolute(document, ec);
      message += ec ? document : absolute.string();
    }
    message += '\0';
  }
  return message;
}

// Sends the message and waits until the running instance has handled it and hung up.
std::expected<void, std::string> hand_over(int connection, std::string_view message) {
  while (!message.empty()) {
    ssize_t sent = ::send(connection, message.data(), message.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return std::unexpected("cannot send to the running vyr: " + os_error_text(errno));
    // send may take just part of the message; the rest goes out on the next pass.
    message.remove_prefix(static_cast<size_t>(sent));
  }
  ::shutdown(connection, SHUT_WR);
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &kAnswerTimeout, sizeof kAnswerTimeout);
  std::array<char, 256> ignored{};
  for (;;) {
    ssize_t got = ::recv(connection, ignored.data(), ignored.size(), 0);
    if (got == 0) return {};
    // When the timeout passes, recv fails with EAGAIN and ends the wait here. Received bytes are
    // ignored, and each recv starts the five seconds anew.
    if (got < 0 && errno != EINTR) return std::unexpected("the running vyr did not answer");
  }
}

std::expected<UniqueFd, std::string> listen_at(const sockaddr_un& address, const std::filesystem::path& path) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid() || ::bind(fd.get(), as_sockaddr(address), sizeof address) != 0) {
    return std::unexpected("cannot create the socket " + path.string() + ": " + os_error_text(errno));
  }
  // The folder already keeps others out; the socket's own mode says the same.
  ::chmod(path.c_str(), 0600);
  if (::listen(fd.get(), 16) != 0) {
    ::unlink(path.c_str());
    return std::unexpected("cannot listen on " + path.string() + ": " + os_error_text(errno));
  }
  return fd;
}

}  // namespace

std::filesystem::path instance_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative value is ignored, as its meaning would change with the working folder.
  if (runtime != nullptr && runtime[0] == '/') return std::filesystem::path(runtime) / "vyr";
  std::error_code ec;
  auto temp = std::filesystem::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  // The user id keeps users who share the temporary folder apart: id 1000 gives "vyr-1000".
  return temp / ("vyr-" + std::to_string(::geteuid()));
}

std::expected<void, std::string> ensure_private_folder(const std::filesystem::path& folder) {
  // An existing folder is accepted so far; the checks below decide whether it can be used.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected("cannot create " + folder.string() + ": " + os_error_text(errno));
  }
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    return std::unexpected("cannot inspect " + folder.string() + ": " + os_error_text(errno));
  }
  if (!S_ISDIR(info.st_mode)) return std::unexpected(folder.string() + " is not a folder");
  if (info.st_uid != ::geteuid()) return std::unexpected(folder.string() + " belongs to another user");
  // Any group or other bit refuses the folder: 0750 & 077 leaves 050, while 0700 leaves 0.
  if ((info.st_mode & 077) != 0) return std::unexpected(folder.string() + " is open to other users");
  return {};
}

std::expected<InstanceClaim, std::string> claim_instance(const std::filesystem::path& folder,
                                                         const std::vector<std::string>& documents,
                                                         OpenDocumentsHandler on_open) {
  if (auto checked = ensure_private_folder(folder); !checked) return std::unexpected(checked.error());
  auto lock = lock_folder(folder);
  if (!lock) return std::unexpected(lock.error());
  auto path = folder / kSocketName;
  auto address = socket_address(path);
  if (!address) return std::unexpected(address.error());
  auto exists = socket_file_exists(path);
  if (!exists) return std::unexpected(exists.error());

  if (*exists) {
    UniqueFd connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (::connect(connection.get(), as_sockaddr(*address), sizeof *address) == 0) {
      if (!served_by_us(connection.get())) return std::unexpected(path.string() + " is served by another user");
      if (auto sent = hand_over(connection.get(), encode(documents)); !sent) return std::unexpected(sent.error());
      return ForwardedToRunningInstance{};
    }
    // A refused connection shows a dead socket; after other errors an instance may still be
    // serving it, so the file stays.
    if (errno != ECONNREFUSED) {
      return std::unexpected("cannot reach the running vyr at " + path.string() + ": " + os_error_text(errno));
    }
    // Nobody listens: the socket was left behind by an instance that died.
    ::unlink(path.c_str());
  }
  auto socket = listen_at(*address, path);
  if (!socket) return std::unexpected(socket.error());
  // The socket already listens here, so a process that connects before the thread runs waits in
  // the backlog.
  auto listener = start_listening(std::move(*socket), path, std::move(on_open));
  if (!listener) {
    ::unlink(path.c_str());
    return std::unexpected(listener.error());
  }
  return std::move(*listener);
}

}  // namespace vyr
