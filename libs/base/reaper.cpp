#include "base/reaper.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "base/unique_fd.hpp"

namespace vyr {

namespace {

// Called through syscall(2): glibc 2.36's <sys/pidfd.h> lacks C linkage for C++.
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

struct Watched {
  pid_t pid;
  UniqueFd pidfd;
};

// One thread polls a pidfd per child; an eventfd wakes it for new children and for shutdown.
class Reaper {
 public:
  Reaper() : wake_(::eventfd(0, EFD_CLOEXEC)) {
    if (wake_.valid()) thread_ = std::thread([this] { run(); });
  }
  Reaper(const Reaper&) = delete;
  Reaper& operator=(const Reaper&) = delete;
  ~Reaper() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    if (!thread_.joinable()) return;
    wake();
    thread_.join();
  }

  void add(pid_t pid) {
    UniqueFd pidfd(thread_.joinable() ? open_pidfd(pid) : -1);
    if (!pidfd.valid()) {
      // Out of descriptors: a blocking wait on a thread of its own still reaps it.
      std::thread([pid] { wait_blocking(pid); }).detach();
      return;
    }
    {
      std::lock_guard lock(mutex_);
      pending_.push_back({pid, std::move(pidfd)});
    }
    wake();
  }

 private:
  static void wait_blocking(pid_t pid) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }

  void wake() {
    uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake_.get(), &one, sizeof one);
  }

  // Takes the newly added children; false once shutdown was asked for.
  bool take_pending() {
    uint64_t count = 0;
    [[maybe_unused]] auto got = ::read(wake_.get(), &count, sizeof count);
    std::lock_guard lock(mutex_);
    for (auto& entry : pending_) watched_.push_back(std::move(entry));
    pending_.clear();
    return !stopping_;
  }

  void run() {
    for (;;) {
      std::vector<pollfd> fds{{wake_.get(), POLLIN, 0}};
      for (const auto& entry : watched_) fds.push_back({entry.pidfd.get(), POLLIN, 0});
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents != 0 && !take_pending()) return;
      std::vector<Watched> still_running;
      for (size_t i = 1; i < fds.size(); ++i) {
        auto& entry = watched_[i - 1];
        if (fds[i].revents == 0 || ::waitpid(entry.pid, nullptr, WNOHANG) == 0) {
          still_running.push_back(std::move(entry));
        }
      }
      for (size_t i = fds.size() - 1; i < watched_.size(); ++i) still_running.push_back(std::move(watched_[i]));
      watched_ = std::move(still_running);
    }
  }

  UniqueFd wake_;
  std::mutex mutex_;
  std::vector<Watched> pending_;
  bool stopping_ = false;
  std::vector<Watched> watched_;  // the reaper thread's own
  std::thread thread_;
};

}  // namespace

void reap_in_background(pid_t pid) {
  static Reaper reaper;
  reaper.add(pid);
}

}  // namespace vyr
