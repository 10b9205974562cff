#pragma once

// Runs another program for a benchmark, the way a shell would: with an argument list, its
// output read through a pipe (so that it does the work of printing). Its peak memory is read in
// a run of its own through vyr-peak-memory (peak_memory.cpp says why), so the timed runs start
// the program directly.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/unique_fd.hpp"

extern char** environ;

namespace vyr::bench {

struct ChildRun {
  int exit_code = -1;
  std::uint64_t output_lines = 0;
  double seconds = 0;    // from the start to the child's end
  long peak_rss_kb = 0;  // the program's own maximum resident set, when measured
};

// Starts `argv` (looked up on PATH) in `cwd` with `input` on standard input (none: /dev/null),
// counts the lines it prints and waits for it; with `measure_peak`, through vyr-peak-memory,
// which reports the program's peak memory on descriptor 3. None when it cannot be started.
inline std::optional<ChildRun> run_child(std::vector<std::string> argv, const std::filesystem::path& cwd = ".",
                                         const std::optional<std::filesystem::path>& input = std::nullopt,
                                         bool measure_peak = false) {
  std::array<int, 2> pipe_fds{};
  if (::pipe2(pipe_fds.data(), O_CLOEXEC) != 0) return std::nullopt;
  UniqueFd read_end(pipe_fds[0]);
  UniqueFd write_end(pipe_fds[1]);
  if (::pipe2(pipe_fds.data(), O_CLOEXEC) != 0) return std::nullopt;
  UniqueFd peak_read(pipe_fds[0]);
  UniqueFd peak_write(pipe_fds[1]);
  if (measure_peak) argv.insert(argv.begin(), VYR_PEAK_MEMORY);
  UniqueFd in(::open(input ? input->c_str() : "/dev/null", O_RDONLY | O_CLOEXEC));
  UniqueFd null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, null.get(), 2);
  if (measure_peak) posix_spawn_file_actions_adddup2(&actions, peak_write.get(), 3);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  write_end = UniqueFd();
  peak_write = UniqueFd();
  ChildRun run;
  std::array<char, 1 << 16> buffer{};
  for (;;) {
    const auto n = ::read(read_end.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.output_lines += static_cast<std::uint64_t>(std::count(buffer.begin(), buffer.begin() + n, '\n'));
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (measure_peak) {
    std::array<char, 32> report{};
    const auto n = ::read(peak_read.get(), report.data(), report.size() - 1);
    if (n > 0) run.peak_rss_kb = std::strtol(report.data(), nullptr, 10);
  }
  return run;
}

// Runs `argv` once per iteration of `state`, each run timed by hand. A run that cannot start or
// exits above `max_exit_code` (search tools exit 1 when nothing matched) skips the benchmark.
// The last run, for its counters; none when skipped.
inline std::optional<ChildRun> time_child_runs(benchmark::State& state, const std::vector<std::string>& argv,
                                               const std::filesystem::path& cwd = ".",
                                               const std::optional<std::filesystem::path>& input = std::nullopt,
                                               int max_exit_code = 1) {
  std::optional<ChildRun> last;
  for (auto _ : state) {
    last = run_child(argv, cwd, input);
    if (!last || last->exit_code < 0 || last->exit_code > max_exit_code) {
      state.SkipWithError(("cannot run " + argv[0]).c_str());
      return std::nullopt;
    }
    state.SetIterationTime(last->seconds);
  }
  if (const auto measured = run_child(argv, cwd, input, true); last && measured)
    last->peak_rss_kb = measured->peak_rss_kb;
  return last;
}

// The benchmarks' real source tree (bench/common/kernel_corpus.sh), when scripts/bench was
// asked for it.
inline std::optional<std::filesystem::path> corpus_tree() {
  const char* tree = std::getenv("VYR_BENCH_CORPUS");
  if (tree == nullptr || *tree == '\0' || !std::filesystem::is_directory(tree)) return std::nullopt;
  return std::filesystem::path(tree);
}

}  // namespace vyr::bench
