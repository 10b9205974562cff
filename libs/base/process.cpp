/*
 * Starts child processes with posix_spawn and owns them until they are reaped or detached. spawn
 * resolves the program, records the stream, folder, descriptor and signal changes in a SpawnSetup,
 * and returns a Child holding the pid and the parent's pipe ends. From there wait and try_wait
 * collect the exit status once and keep it, and the destructor kills and reaps what is left. A
 * pid_ of -1 marks a Child that was moved from or detached; waiting on it is fatal, while killing
 * or dropping it does nothing.
 */
#include "base/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <system_error>

#include "base/fatal.hpp"
#include "base/path_lookup.hpp"
#include "base/reaper.hpp"

extern char** environ;

namespace vyr {

namespace {

std::string os_error_text(int error) { return std::generic_category().message(error); }

// posix_spawn's C handles, destroyed with their owner.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  // A copy would destroy the same C handles twice.
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

struct PipeEnds {
  UniqueFd parent;
  UniqueFd child;
};

// Keeps a pipe end clear of 0-2 so that setting up one standard stream cannot clobber another.
UniqueFd above_standard_streams(UniqueFd fd) {
  if (fd.get() > 2) return fd;
  // pipe2 can return 0, 1 or 2 when this process runs with a standard stream closed; the duplicate
  // takes the lowest free number from 3 up and stays close-on-exec.
  return UniqueFd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
}

std::expected<PipeEnds, std::string> make_pipe(bool child_reads) {
  std::array<int, 2> fds{};
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) return std::unexpected(os_error_text(errno));
  UniqueFd read_end = above_standard_streams(UniqueFd(fds[0]));
  UniqueFd write_end = above_standard_streams(UniqueFd(fds[1]));
  if (!read_end.valid() || !write_end.valid()) return std::unexpected(os_error_text(errno));
  if (child_reads) return PipeEnds{std::move(write_end), std::move(read_end)};
  return PipeEnds{std::move(read_end), std::move(write_end)};
}

// Connects the child's descriptor `target` as asked; returns the parent's pipe end if any.
std::expected<UniqueFd, std::string> plan_stream(SpawnSetup& setup, Stdio mode, int target,
                                                 std::vector<UniqueFd>& child_ends) {
  if (mode == Stdio::Inherit) return UniqueFd();
  if (mode == Stdio::Null) {
    int flags = target == STDIN_FILENO ? O_RDONLY : O_WRONLY;
    posix_spawn_file_actions_addopen(&setup.actions, target, "/dev/null", flags, 0);
    return UniqueFd();
  }
  auto ends = make_pipe(target == STDIN_FILENO);
  if (!ends) return std::unexpected(ends.error());
  // dup2 leaves the copy at target without close-on-exec, so it survives into the program while
  // the original does not.
  posix_spawn_file_actions_adddup2(&setup.actions, ends->child.get(), target);
  // The action holds just the number, so the descriptor has to stay open until posix_spawn has
  // run.
  child_ends.push_back(std::move(ends->child));
  return std::move(ends->parent);
}

// A relative program is made absolute here so that a working folder for the child
// does not change which program runs.
std::expected<std::filesystem::path, std::string> resolve_program(const std::string& name) {
  auto found = find_executable(name);
  if (!found) return std::unexpected(os_error_text(ENOENT));
  std::error_code ec;
  auto absolute = std::filesystem::absolute(*found, ec);
  if (ec) return std::unexpected(ec.message());
  return absolute;
}

std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& extra,
                                           const std::vector<std::string>& unset) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    // An entry without "=" counts as all key, since substr then takes the whole text.
    std::string_view key = text.substr(0, text.find('='));
    bool replaced = std::ranges::find(unset, key) != unset.end();
    for (const auto& [name, value] : extra) replaced = replaced || name == key;
    if (!replaced) result.emplace_back(text);
  }
  // Added last, so a name in both lists ends up set: unset "A" with extra "A", "1" gives "A=1".
  for (const auto& [name, value] : extra) result.push_back(name + "=" + value);
  return result;
}

// Builds the null-terminated array posix_spawn expects; the pointers refer into strings, which
// must outlive the result and stay unchanged.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (auto& text : strings) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// The child starts with default signal handling and no blocked signals, whatever this
// process ignores (SIGPIPE) or blocks on its threads.
void reset_signals(SpawnSetup& setup) {
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&setup.attr, &all);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

}  // namespace

// A normal exit fills code and a fatal signal fills signal: exit(3) gives code 3, SIGKILL gives
// signal 9. Any other status leaves both empty, and success() is then false.
ExitStatus ExitStatus::from_wait_status(int status) {
  if (WIFEXITED(status)) return {WEXITSTATUS(status), std::nullopt};
  if (WIFSIGNALED(status)) return {std::nullopt, WTERMSIG(status)};
  return {};
}

Child::Child(pid_t pid, UniqueFd in, UniqueFd out, UniqueFd err, bool group_leader)
    : pid_(pid), group_leader_(group_leader), stdin_(std::move(in)), stdout_(std::move(out)), stderr_(std::move(err)) {}

// The source is left with pid_ -1, so its destructor neither kills nor waits for the child that
// moved here.
Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      group_leader_(other.group_leader_),
      status_(other.status_),
      stdin_(std::move(other.stdin_)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    finish();
    pid_ = std::exchange(other.pid_, -1);
    group_leader_ = other.group_leader_;
    status_ = other.status_;
    stdin_ = std::move(other.stdin_);
    stdout_ = std::move(other.stdout_);
    stderr_ = std::move(other.stderr_);
  }
  return *this;
}

Child::~Child() { finish(); }

void Child::finish() {
  if (pid_ <= 0) return;
  kill();
  // The kill comes before this check because a reaped group leader may still have helpers running.
  if (status_) return;
  [[maybe_unused]] auto ended = wait();
}

std::expected<std::optional<ExitStatus>, std::string> Child::try_wait() {
  if (pid_ <= 0) fatal("waiting for a detached child");
  if (status_) return status_;
  int status = 0;
  pid_t result;
  while ((result = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (result < 0) return std::unexpected(os_error_text(errno));
  // With WNOHANG a result of 0 means the child still runs; status_ then stays empty and the caller
  // gets nullopt.
  if (result > 0) status_ = ExitStatus::from_wait_status(status);
  return status_;
}

std::expected<ExitStatus, std::string> Child::wait() {
  if (pid_ <= 0) fatal("waiting for a detached child");
  // A child can be reaped once; a second waitpid would fail with ECHILD, so the kept status
  // answers repeated calls.
  if (status_) return *status_;
  int status = 0;
  pid_t result;
  while ((result = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  if (result < 0) return std::unexpected(os_error_text(errno));
  status_ = ExitStatus::from_wait_status(status);
  return *status_;
}

void Child::kill() {
  if (pid_ <= 0) return;
  // The group's id is not given to a new process while a member lives, so after the leader was
  // reaped the signal still reaches its remaining helpers (a stranger only if every member
  // ended and the pid numbers wrapped round to that id since).
  if (group_leader_) {
    ::kill(-pid_, SIGKILL);
    return;
  }
  // Until it is reaped the pid stays ours, so the signal cannot hit a stranger.
  if (!status_) ::kill(pid_, SIGKILL);
}

void Child::detach() {
  if (pid_ > 0 && !status_) reap_in_background(pid_);
  // Clears the pid so that the destructor leaves the child alone. An already reaped child is not
  // handed to the reaper, as its pid may belong to another process by now.
  pid_ = -1;
}

std::filesystem::path own_executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : path;
}

std::expected<Child, std::string> spawn(const SpawnOptions& options) {
  if (options.argv.empty()) fatal("spawn needs a program");
  auto program = resolve_program(options.argv.front());
  if (!program) return std::unexpected(program.error());

  SpawnSetup setup;
  std::vector<UniqueFd> child_ends;
  auto in = plan_stream(setup, options.stdin_mode, STDIN_FILENO, child_ends);
  if (!in) return std::unexpected(in.error());
  auto out = plan_stream(setup, options.stdout_mode, STDOUT_FILENO, child_ends);
  if (!out) return std::unexpected(out.error());
  auto err = plan_stream(setup, options.stderr_mode, STDERR_FILENO, child_ends);
  if (!err) return std::unexpected(err.error());
  if (options.cwd) posix_spawn_file_actions_addchdir_np(&setup.actions, options.cwd->c_str());
  // File actions run in the order they were added, so this must follow the dup2 calls: earlier, it
  // would close the pipe ends before they reached 0-2.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  reset_signals(setup);
  if (options.own_process_group) {
    // Group 0 means a new group numbered after the child's own pid, which is what lets kill()
    // signal -pid_.
    posix_spawnattr_setpgroup(&setup.attr, 0);
    short flags = 0;
    posix_spawnattr_getflags(&setup.attr, &flags);
    // setflags replaces the whole set, so the signal flags from reset_signals are read back and
    // kept.
    posix_spawnattr_setflags(&setup.attr, static_cast<short>(flags | POSIX_SPAWN_SETPGROUP));
  }

  std::vector<std::string> args = options.argv;
  std::vector<std::string> env = child_environment(options.env, options.env_unset);
  auto argv = c_strings(args);
  auto envp = c_strings(env);
  pid_t pid = -1;
  int error = ::posix_spawn(&pid, program->c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
  if (error != 0) return std::unexpected(os_error_text(error));
  return Child(pid, std::move(*in), std::move(*out), std::move(*err), options.own_process_group);
}

}  // namespace vyr
