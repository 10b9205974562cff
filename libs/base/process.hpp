#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/unique_fd.hpp"

namespace vyr {

// What one of the child's standard streams is connected to.
enum class Stdio { Inherit, Pipe, Null };

struct SpawnOptions {
  // argv[0] is the program: a name without "/" is looked up on PATH.
  std::vector<std::string> argv;
  std::optional<std::filesystem::path> cwd;
  // Set in the child on top of this process's environment.
  std::vector<std::pair<std::string, std::string>> env;
  // Left out of the child's environment.
  std::vector<std::string> env_unset;
  Stdio stdin_mode = Stdio::Inherit;
  Stdio stdout_mode = Stdio::Inherit;
  Stdio stderr_mode = Stdio::Inherit;
  // The child leads a new process group, and killing it kills the whole group: for programs that
  // start helpers of their own, which would otherwise outlive them.
  bool own_process_group = false;
};

// How a child ended: an exit code, or the signal that stopped it.
struct ExitStatus {
  std::optional<int> code;
  std::optional<int> signal;
  bool success() const { return code == 0; }
  static ExitStatus from_wait_status(int status);
};

// A running child process. Dropping it kills and reaps the child unless it was detached
// or already waited for, so no child outlives its owner by accident and none stays a zombie.
class Child {
 public:
  Child(pid_t pid, UniqueFd in, UniqueFd out, UniqueFd err, bool group_leader = false);
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  pid_t pid() const { return pid_; }
  // The parent's ends of the pipes asked for with Stdio::Pipe (invalid otherwise).
  UniqueFd take_stdin() { return std::move(stdin_); }
  UniqueFd take_stdout() { return std::move(stdout_); }
  UniqueFd take_stderr() { return std::move(stderr_); }

  // The exit status when the child has ended, nothing while it still runs.
  std::expected<std::optional<ExitStatus>, std::string> try_wait();
  std::expected<ExitStatus, std::string> wait();
  // Sends SIGKILL; a child that has already ended is left alone. A group leader's whole group
  // gets it, also after the leader ended, so its helpers go with it.
  void kill();
  // Lets the child run on; the process-wide reaper collects it when it ends.
  void detach();

 private:
  void finish();

  pid_t pid_ = -1;
  bool group_leader_ = false;
  std::optional<ExitStatus> status_;
  UniqueFd stdin_;
  UniqueFd stdout_;
  UniqueFd stderr_;
};

// Starts a program with an argument list (no shell). Only the requested pipes reach the
// child; every other descriptor of this process stays closed there. The error is the
// system's text, e.g. "No such file or directory".
std::expected<Child, std::string> spawn(const SpawnOptions& options);

// The file of the running program (/proc/self/exe), empty when the system cannot tell.
std::filesystem::path own_executable();

struct ProcessOutput {
  ExitStatus status;
  std::string stdout_text;
  std::string stderr_text;
};

// Runs a program to its end, feeding it `stdin_data` and capturing both output streams; `env` is
// set in the child on top of this process's environment.
std::expected<ProcessOutput, std::string> run_to_completion(
    const std::vector<std::string>& argv, const std::optional<std::filesystem::path>& cwd = std::nullopt,
    std::string_view stdin_data = {}, const std::vector<std::pair<std::string, std::string>>& env = {});

// The same for a child set up by `options`; its standard streams are chosen here (stdin a pipe
// when there is data, else /dev/null; both outputs piped).
std::expected<ProcessOutput, std::string> run_to_completion(SpawnOptions options, std::string_view stdin_data);

}  // namespace vyr
