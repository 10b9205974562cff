/*
 * Runs real child processes to check how they are started, fed, read, waited for and cleaned up.
 * The run_to_completion tests cover the whole round trip: input in, both outputs and the exit
 * status back, or an error text when the program could not start. The spawn tests with a Child
 * handle look at single steps, using a cat whose life ends when its input pipe is closed or it is
 * killed. What became of a process is then asked of the kernel by pid, independently of the
 * handle.
 */
#include "base/process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "base/testing/deadline.hpp"
#include "base/testing/temp_dir.hpp"

namespace fs = std::filesystem;
using vyr::testing::TempDir;

namespace {

std::vector<std::string> shell(const std::string& script) { return {"/bin/sh", "-c", script}; }

// A child that runs until its input closes, so tests control its end without sleeping.
vyr::Child start_cat() {
  auto child = vyr::spawn({.argv = {"cat"}, .stdin_mode = vyr::Stdio::Pipe, .stdout_mode = vyr::Stdio::Null});
  if (!child) ADD_FAILURE() << child.error();
  return std::move(*child);
}

// True once `pid` is gone entirely: a zombie still answers signal 0.
bool reaped_eventually(pid_t pid) {
  auto deadline = std::chrono::steady_clock::now() + vyr::testing::kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    // Other errors, such as EPERM, would mean that the process still exists, so just ESRCH ends
    // the wait.
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace

TEST(RunToCompletion, CapturesLargeOutputOnBothStreamsWithoutDeadlock) {
  // Filling stderr first would stall a reader that drains stdout to its end before stderr.
  auto result = vyr::run_to_completion(
      shell("head -c 3000000 /dev/zero | tr '\\0' e >&2; head -c 2000000 /dev/zero | tr '\\0' o; echo tail >&2"));
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(result->status.success());
  // Both sizes are far beyond what a pipe holds by default on Linux (64 KiB), so the child cannot
  // finish unless both streams are drained as it runs.
  EXPECT_EQ(result->stdout_text, std::string(2000000, 'o'));
  EXPECT_EQ(result->stderr_text, std::string(3000000, 'e') + "tail\n");
}

TEST(RunToCompletion, FeedsLargeInputWhileReadingTheEcho) {
  std::string input;
  // Counting numbers make a lost, repeated or swapped chunk show up, which a run of one character
  // would hide.
  for (int i = 0; input.size() < 3000000; ++i) input += std::to_string(i) + "\n";
  auto result = vyr::run_to_completion({"cat"}, std::nullopt, input);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->stdout_text, input);
}

TEST(RunToCompletion, ChildThatStopsReadingGetsNoSigpipeToUs) {
  // The 4 MiB of input cannot fit in the pipe, so the writer is certain to run into the closed
  // end. That must neither kill this process nor turn the run into an error.
  auto result = vyr::run_to_completion(shell("exec 0<&-; echo closed"), std::nullopt, std::string(4 << 20, 'x'));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->stdout_text, "closed\n");
}

TEST(RunToCompletion, ReportsExitCodesAndSignals) {
  auto plain = vyr::run_to_completion(shell("exit 0"));
  auto failed = vyr::run_to_completion(shell("echo why >&2; exit 3"));
  // $$ is the shell's own pid, so it dies by the signal. The status then has a signal and no code,
  // where a normal exit has a code.
  auto killed = vyr::run_to_completion(shell("kill -TERM $$"));
  ASSERT_TRUE(plain && failed && killed);
  EXPECT_TRUE(plain->status.success());
  EXPECT_EQ(failed->status.code, 3);
  EXPECT_FALSE(failed->status.success());
  EXPECT_EQ(failed->stderr_text, "why\n");
  EXPECT_EQ(killed->status.code, std::nullopt);
  EXPECT_EQ(killed->status.signal, SIGTERM);
}

TEST(RunToCompletion, RunsInTheGivenFolderWithEmptyInputByDefault) {
  TempDir dir;
  // wc prints 0 because its input is at its end from the start; an inherited terminal would leave
  // it waiting.
  auto result = vyr::run_to_completion(shell("pwd; wc -c"), dir.path());
  ASSERT_TRUE(result) << result.error();
  // Made canonical because the temporary folder may be reached through a symlink, while the shell
  // reports the real location.
  EXPECT_EQ(result->stdout_text, fs::canonical(dir.path()).string() + "\n0\n");
}

TEST(Spawn, FailuresCarryTheSystemText) {
  TempDir dir;
  auto not_executable = dir.write("data.txt", "not a program");
  struct Case {
    std::vector<std::string> argv;
    std::optional<fs::path> cwd;
    std::string expected;
  };
  // A failed exec or a failed change of folder happens on the way to the new program, yet has to
  // come back as an error of the call and not as an exit code.
  const Case cases[] = {
      {{"vyr-no-such-program-anywhere"}, std::nullopt, "No such file or directory"},
      {{(dir / "missing").string()}, std::nullopt, "No such file or directory"},
      {{not_executable.string()}, std::nullopt, "Permission denied"},
      {{"true"}, dir / "no-such-folder", "No such file or directory"},
  };
  for (const auto& c : cases) {
    auto result = vyr::run_to_completion(c.argv, c.cwd);
    ASSERT_FALSE(result) << c.argv[0];
    EXPECT_EQ(result.error(), c.expected) << c.argv[0];
  }
}

TEST(Spawn, RelativeProgramIsFoundFromOurFolderNotTheChildFolder) {
  TempDir dir;
  auto script = dir.write("bin/hello", "#!/bin/sh\necho hello from $(pwd)\n");
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  fs::create_directories(dir / "work");
  auto previous = fs::current_path();
  fs::current_path(dir.path());
  // "./bin/hello" exists under our current folder but not under work, so resolving it after the
  // child has changed folder would fail.
  auto result = vyr::run_to_completion({"./bin/hello"}, dir / "work");
  fs::current_path(previous);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->stdout_text, "hello from " + fs::canonical(dir / "work").string() + "\n");
}

TEST(Spawn, ChildGetsExtraEnvironmentAndOnlyTheChosenDescriptors) {
  // A descriptor without close-on-exec must still not leak into the child.
  int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 0);
  // dup2 leaves close-on-exec unset on the copy, and the fixed number lets the shell script look
  // for it by name.
  ASSERT_EQ(::dup2(leaked, 57), 57);
  ::close(leaked);
  ::setenv("VYR_TEST_KEPT", "kept", 1);
  ::setenv("VYR_TEST_REPLACED", "old", 1);
  auto child =
      vyr::spawn({.argv = shell("printf '%s %s %s' \"$VYR_TEST_KEPT\" \"$VYR_TEST_REPLACED\" \"$VYR_TEST_NEW\";"
                                "test -e /proc/self/fd/57 && printf ' leaked'"),
                  .env = {{"VYR_TEST_REPLACED", "new"}, {"VYR_TEST_NEW", "added"}},
                  .stdout_mode = vyr::Stdio::Pipe});
  ::close(57);
  ASSERT_TRUE(child) << child.error();
  auto out = child->take_stdout();
  std::string text;
  char buffer[256];
  // Reading goes on until 0, which comes when the child's end of the pipe is closed.
  for (ssize_t got; (got = ::read(out.get(), buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(got));
  EXPECT_EQ(text, "kept new added");
  auto status = child->wait();
  ASSERT_TRUE(status);
  // The script's status is that of its last list: 1 when test finds no descriptor 57. A leak would
  // give 0 and add " leaked" to the text.
  EXPECT_EQ(status->code, 1) << "the descriptor test must have run and failed";
}

TEST(Child, TryWaitKillAndWait) {
  auto child = start_cat();
  auto running = child.try_wait();
  ASSERT_TRUE(running) << running.error();
  // The outer result tells whether the query worked; the empty inner one means the child is still
  // running.
  EXPECT_EQ(*running, std::nullopt);
  child.kill();
  auto status = child.wait();
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(status->signal, SIGKILL);
  // The kernel hands out an exit status once, so a later query has to be answered from what the
  // first wait stored.
  auto again = child.try_wait();
  ASSERT_TRUE(again && *again);
  EXPECT_EQ((*again)->signal, SIGKILL);
}

TEST(Child, EndsNormallyWhenItsInputCloses) {
  auto child = start_cat();
  // Takes the write end of the pipe out of the handle and closes it at once, which cat sees as the
  // end of its input.
  child.take_stdin().reset();
  auto status = child.wait();
  ASSERT_TRUE(status) << status.error();
  EXPECT_TRUE(status->success());
}

TEST(Child, DroppingARunningChildKillsAndReapsIt) {
  pid_t pid;
  {
    auto child = start_cat();
    pid = child.pid();
  }
  errno = 0;
  // Tells three states apart: 0 for a child still running, its pid for a zombie, and -1 with
  // ECHILD for one already reaped.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD) << "the child must be reaped already, not a zombie";
}

TEST(Child, DetachedChildrenAreReapedWhenTheyEnd) {
  std::vector<pid_t> pids;
  // Holding the write ends here keeps the cats running after their handles are gone.
  std::vector<vyr::UniqueFd> inputs;
  for (int i = 0; i < 3; ++i) {
    auto child = start_cat();
    pids.push_back(child.pid());
    inputs.push_back(child.take_stdin());
    child.detach();
  }
  // The last one ends first: a reaper stuck waiting on the first would leave it a zombie.
  inputs.back().reset();
  EXPECT_TRUE(reaped_eventually(pids.back()));
  EXPECT_EQ(::kill(pids.front(), 0), 0) << "a detached child must run on";
  // Closes the remaining pipes, so the other two cats end as well.
  inputs.clear();
  for (pid_t pid : pids) EXPECT_TRUE(reaped_eventually(pid)) << pid;
}
