#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <system_error>

#include "base/process.hpp"

namespace vyr {

namespace {

// A child that stops reading its input must give us EPIPE, not a SIGPIPE that would end
// this process: the signal is blocked for the write and a SIGPIPE it raised is consumed.
ssize_t write_without_sigpipe(int fd, std::string_view data) {
  sigset_t pipe_only;
  sigset_t old_mask;
  sigset_t pending;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
  sigpending(&pending);
  bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  ssize_t written = ::write(fd, data.data(), data.size());
  int saved_errno = errno;
  if (written < 0 && saved_errno == EPIPE && !was_pending) {
    timespec no_wait{};
    ::sigtimedwait(&pipe_only, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  errno = saved_errno;
  return written;
}

// Appends what is there to read; closes the pipe at its end or on an error.
void drain(UniqueFd& fd, std::string& into) {
  std::array<char, 65536> buffer{};
  ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
  if (got > 0) {
    into.append(buffer.data(), static_cast<size_t>(got));
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    fd.reset();
  }
}

// Writes what the pipe takes now; closes it when all is written or the child stopped reading.
void feed(UniqueFd& fd, std::string_view data, size_t& written) {
  ssize_t put = write_without_sigpipe(fd.get(), data.substr(written));
  if (put > 0) written += static_cast<size_t>(put);
  if (written == data.size() || (put < 0 && errno != EINTR && errno != EAGAIN)) fd.reset();
}

}  // namespace

std::expected<ProcessOutput, std::string> run_to_completion(
    const std::vector<std::string>& argv, const std::optional<std::filesystem::path>& cwd, std::string_view stdin_data,
    const std::vector<std::pair<std::string, std::string>>& env) {
  return run_to_completion(SpawnOptions{.argv = argv, .cwd = cwd, .env = env}, stdin_data);
}

std::expected<ProcessOutput, std::string> run_to_completion(SpawnOptions options, std::string_view stdin_data) {
  options.stdin_mode = stdin_data.empty() ? Stdio::Null : Stdio::Pipe;
  options.stdout_mode = Stdio::Pipe;
  options.stderr_mode = Stdio::Pipe;
  auto child = spawn(options);
  if (!child) return std::unexpected(child.error());

  UniqueFd in = child->take_stdin();
  UniqueFd out = child->take_stdout();
  UniqueFd err = child->take_stderr();
  if (in.valid()) ::fcntl(in.get(), F_SETFL, O_NONBLOCK);
  ProcessOutput result;
  size_t written = 0;
  // Both outputs and the input are served together, so no full pipe can stall the child.
  while (in.valid() || out.valid() || err.valid()) {
    std::array<pollfd, 3> fds{pollfd{in.get(), POLLOUT, 0}, pollfd{out.get(), POLLIN, 0}, pollfd{err.get(), POLLIN, 0}};
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::generic_category().message(errno));
    }
    if (fds[0].revents != 0) feed(in, stdin_data, written);
    if (fds[1].revents != 0) drain(out, result.stdout_text);
    if (fds[2].revents != 0) drain(err, result.stderr_text);
  }
  auto status = child->wait();
  if (!status) return std::unexpected(status.error());
  result.status = *status;
  return result;
}

}  // namespace vyr
