// Git on a generated repository of 50,000 files and 10,000 commits (made once with
// `git fast-import` and kept in ~/.cache/vyr-bench), next to the git program on the same
// repository in the same run:
// - the window's status refresh (status walk, line totals, upstream count) in process against
//   `git status --porcelain=v1` as a process;
// - the blame of a 2,000-line file changed by 500 commits: ours (through `git blame
//   --porcelain`, plus the commit summaries), the repository library's blame, and
//   `git blame --porcelain` as a process;
// - the first refresh in a fresh process against the same git process;
// - the UI thread of a real (headless) window while a refresh runs in the background and with
//   nothing running: its longest turn, 99th percentile, share of turns over 4 ms and longest
//   turn in its own processor time, against the time the refresh takes on the calling thread.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "../common/child_process.hpp"
#include "../common/generated_repository.hpp"
#include "../common/thread_cpu.hpp"
#include "app_root/app_root.hpp"
#include "base/process.hpp"
#include "git/blame.hpp"
#include "git/libgit2.hpp"
#include "git/status.hpp"
#include "main/launch.hpp"
#include "main/open_request.hpp"
#include "ui/platform/headless/headless_platform.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 50'000;
constexpr int kCommits = 10'000;
constexpr int kBlameLines = 2'000;
constexpr int kBlameEvery = 20;  // the long file changes in one commit of 20: 500 with the first
constexpr const char* kBlamePath = "src/blame/long.c";

std::string file_path(int index) {
  return "src/d" + std::to_string(index / 500) + "/m" + std::to_string(index / 50 % 10) + "/file_" +
         std::to_string(index) + ".c";
}

std::string file_text(int index, int version) {
  std::string text;
  for (int line = 0; line < 20; ++line) {
    text += "int f" + std::to_string(index) + "_" + std::to_string(line) + "(void) { return " +
            std::to_string(version * 31 + line) + "; }\n";
  }
  return text;
}

// The fast-import stream of the whole history.
std::string history_stream() {
  std::mt19937 rng(7);
  std::vector<int> versions(kFiles, 0);
  std::vector<std::string> long_lines;
  for (int i = 0; i < kBlameLines; ++i) long_lines.push_back("static int line_" + std::to_string(i) + " = 0;");
  std::string stream;
  stream.reserve(64u << 20);
  for (int commit = 0; commit < kCommits; ++commit) {
    const std::string message = "commit " + std::to_string(commit) + "\n";
    stream += "commit refs/heads/main\ncommitter Ann Lee <ann@example.com> " +
              std::to_string(1'600'000'000 + commit * 600) + " +0000\ndata " + std::to_string(message.size()) + "\n" +
              message;
    if (commit == 0) {
      for (int i = 0; i < kFiles; ++i) vyr::bench::add_inline_blob(stream, file_path(i), file_text(i, 0));
    } else {
      for (int n = 0; n < 2; ++n) {
        const int i = static_cast<int>(rng() % kFiles);
        vyr::bench::add_inline_blob(stream, file_path(i), file_text(i, ++versions[i]));
      }
    }
    if (commit % kBlameEvery == 0) {
      for (int n = 0; n < 4 && commit > 0; ++n) {
        long_lines[rng() % kBlameLines] =
            "static int changed_" + std::to_string(commit) + "_" + std::to_string(n) + " = 1;";
      }
      std::string text;
      for (const auto& line : long_lines) text += line + "\n";
      vyr::bench::add_inline_blob(stream, kBlamePath, text);
    }
    stream += "\n";
  }
  return stream;
}

// The repository, generated on first use: the history, checked out, with some work in progress
// (20 edited files, 2 deleted, 10 new ones).
std::optional<fs::path> bench_repository() {
  return vyr::bench::generated_repository("git-bench-50k", history_stream, [](const fs::path& repo) {
    for (int i = 0; i < 20; ++i) {
      const fs::path file = repo / file_path(i * 997);
      const std::string text = file_text(i * 997, 1000) + "// work in progress\n";
      vyr::run_to_completion({"sh", "-c", "cat > \"$0\"", file.string()}, std::nullopt, text);
    }
    fs::remove(repo / file_path(11));
    fs::remove(repo / file_path(12));
    for (int i = 0; i < 10; ++i)
      vyr::run_to_completion({"sh", "-c", "echo new > \"$0\"", (repo / ("new_" + std::to_string(i) + ".c")).string()});
  });
}

const fs::path& repository() {
  static const fs::path repo = bench_repository().value_or(fs::path());
  return repo;
}

void bm_status_refresh(benchmark::State& state) {
  std::size_t paths = 0;
  for (auto _ : state) {
    vyr::RepositorySummary summary = vyr::read_repository_summary(repository());
    if (!summary.status) {
      state.SkipWithError("no status");
      return;
    }
    paths = summary.status->files.size();
  }
  state.counters["paths"] = static_cast<double>(paths);
}

// The first refresh in a process, as the window's first sight of the repository: nothing read
// before (no index, no trees, no pack windows). This program is started again with
// kOneRefresh; it times the refresh itself and prints the milliseconds, so that its own start
// (a larger program than git) is not counted against it.
constexpr std::string_view kOneRefresh = "--one-refresh";

int one_refresh(const fs::path& repo) {
  const auto start = Clock::now();
  vyr::RepositorySummary summary = vyr::read_repository_summary(repo);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!summary.status) return 1;
  std::printf("%.3f\n", ms);
  return 0;
}

void bm_first_status_refresh(benchmark::State& state) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  for (auto _ : state) {
    auto run = vyr::run_to_completion({self, std::string(kOneRefresh), repository().string()});
    if (!run || !run->status.success()) {
      state.SkipWithError("the refresh failed");
      return;
    }
    state.SetIterationTime(std::strtod(run->stdout_text.c_str(), nullptr) / 1000.0);
  }
}

void run_process(benchmark::State& state, const std::vector<std::string>& argv) {
  if (auto last = vyr::bench::time_child_runs(state, argv, repository(), std::nullopt, 0)) {
    state.counters["lines"] = static_cast<double>(last->output_lines);
  }
}

void bm_git_status(benchmark::State& state) { run_process(state, {"git", "status", "--porcelain=v1"}); }

void bm_blame(benchmark::State& state) {
  std::size_t lines = 0;
  for (auto _ : state) {
    auto blame = vyr::blame_file_uncached(repository(), repository() / kBlamePath);
    if (!blame) {
      state.SkipWithError(blame.error().c_str());
      return;
    }
    lines = blame->size();
  }
  state.counters["lines"] = static_cast<double>(lines);
}

void bm_library_blame(benchmark::State& state) {
  auto repo = vyr::discover_repository(repository());
  if (!repo) {
    state.SkipWithError(repo.error().c_str());
    return;
  }
  auto head = vyr::head_commit(repo->get());
  if (!head) {
    state.SkipWithError(head.error().c_str());
    return;
  }
  std::size_t lines = 0;
  for (auto _ : state) {
    auto ranges = vyr::blame_ranges_by_library(repo->get(), kBlamePath, git_commit_id(head->get()));
    auto blame = ranges ? vyr::blame_lines_of(repo->get(), *ranges) : std::unexpected(ranges.error());
    if (!blame) {
      state.SkipWithError(blame.error().c_str());
      return;
    }
    lines = blame->size();
  }
  state.counters["lines"] = static_cast<double>(lines);
}

void bm_git_blame(benchmark::State& state) {
  run_process(state, {"git", "blame", "--porcelain", "HEAD", "--", kBlamePath});
}

// How long one turn of the UI thread took: on the clock, and in the processor time the thread
// itself used; and whether it was taken off its processor meanwhile for another thread (on a
// shared machine) or waited of its own accord (a lock, a page, I/O).
struct Turn {
  double wall_ms = 0;
  double cpu_ms = 0;
  bool preempted = false;
  bool waited = false;
};

struct ThreadClock {
  double cpu_ms = 0;
  long involuntary_switches = 0;
  long voluntary_switches = 0;

  static ThreadClock now() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return {.cpu_ms = vyr::bench::thread_cpu_ms(),
            .involuntary_switches = usage.ru_nivcsw,
            .voluntary_switches = usage.ru_nvcsw};
  }
};

// A real window on the repository, turning its UI thread (tasks, timers, one frame a turn) as
// the desktop loop would. The longest turn is the longest stall.
struct WindowOnRepository {
  WindowOnRepository() {
    vyr::OpenRequest request{.line = {}, .root = repository(), .file = repository() / file_path(0), .diff = {}};
    root = vyr::open_workspace_window(app, std::make_shared<vyr::Settings>(), request);
    root->view_mode = vyr::ViewMode::Full;
    platform.run_until_idle(app);
  }
  Turn turn() {
    root->redraw();
    const auto start = Clock::now();
    const ThreadClock before = ThreadClock::now();
    app.run_pending();
    const ThreadClock after = ThreadClock::now();
    return {.wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
            .cpu_ms = after.cpu_ms - before.cpu_ms,
            .preempted = after.involuntary_switches > before.involuntary_switches,
            .waited = after.voluntary_switches > before.voluntary_switches};
  }
  vyr::ui::HeadlessPlatform platform;
  vyr::ui::App app{platform};
  std::shared_ptr<vyr::AppRoot> root;
};

constexpr double kStallMs = 4;

// The longest turn is the iteration's time; beside it the 99th percentile, the share of turns
// over kStallMs and how many of those were preempted or waited, and the longest in the thread's
// own processor time, which tells the UI thread's work from waiting on a busy machine.
void report_turns(benchmark::State& state, std::vector<Turn> turns) {
  if (turns.empty()) return;
  std::ranges::sort(turns, {}, &Turn::wall_ms);
  const double over =
      static_cast<double>(std::ranges::count_if(turns, [](const Turn& t) { return t.wall_ms > kStallMs; }));
  state.SetIterationTime(turns.back().wall_ms / 1000.0);
  state.counters["p99 ms"] = turns[(turns.size() - 1) * 99 / 100].wall_ms;
  state.counters["over 4 ms %"] = 100 * over / static_cast<double>(turns.size());
  auto slow_and = [&](bool Turn::*flag) {
    return static_cast<double>(
        std::ranges::count_if(turns, [&](const Turn& t) { return t.wall_ms > kStallMs && t.*flag; }));
  };
  state.counters["over 4 ms, preempted"] = slow_and(&Turn::preempted);
  state.counters["over 4 ms, waited"] = slow_and(&Turn::waited);
  state.counters["over 4 ms"] = over;
  state.counters["longest cpu ms"] = std::ranges::max(turns, {}, &Turn::cpu_ms).cpu_ms;
  state.counters["turns"] = static_cast<double>(turns.size());
}

// While a refresh runs in the background.
void bm_ui_stall(benchmark::State& state) {
  WindowOnRepository window;
  for (auto _ : state) {
    window.root->refresh_git_status();
    std::vector<Turn> turns;
    while (window.root->git_refresh_running) turns.push_back(window.turn());
    window.platform.run_until_idle(window.app);
    report_turns(state, std::move(turns));
  }
}

// The same window with nothing running: what a turn costs anyway.
void bm_ui_turn(benchmark::State& state) {
  WindowOnRepository window;
  for (auto _ : state) {
    std::vector<Turn> turns;
    for (int turn = 0; turn < 200; ++turn) turns.push_back(window.turn());
    report_turns(state, std::move(turns));
  }
}

class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Aggregate || r.aggregate_name != "median") continue;
      ms_[r.run_name.function_name] = r.GetAdjustedRealTime();
      for (const auto& [name, counter] : r.counters) counters_[r.run_name.function_name][name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void print() const {
    auto row = [&](const char* label, const char* ours, const char* peer) {
      auto a = ms_.find(ours);
      auto b = ms_.find(peer);
      if (a == ms_.end() || b == ms_.end()) return;
      std::printf("%-48s %10.1f %10.1f %7.2f\n", label, a->second, b->second, a->second / b->second);
    };
    std::printf("\nmedian ms            %-27s %10s %10s %7s\n", "", "vyr", "git", "ratio");
    row("status refresh vs git status --porcelain=v1", "status refresh", "git status --porcelain=v1");
    row("first refresh in a process vs git status", "first status refresh", "git status --porcelain=v1");
    row("blame (ours) vs git blame --porcelain", "blame", "git blame --porcelain");
    row("blame (library) vs git blame --porcelain", "library blame", "git blame --porcelain");
    auto turns = [&](const char* label, const char* name) {
      if (ms_.count(name) == 0) return;
      auto counter = [&](const char* key) {
        auto run = counters_.find(name);
        auto found = run != counters_.end() ? run->second.find(key) : decltype(run->second.find(key))();
        return run != counters_.end() && found != run->second.end() ? found->second : 0.0;
      };
      std::printf(
          "%-21s longest %6.2f ms, p99 %5.2f ms, longest in its own processor time %5.2f ms;\n"
          "%21s %4.0f of %4.0f turns (%4.1f%%) over %.0f ms, of which %.0f preempted, %.0f waited\n",
          label, ms_.at(name), counter("p99 ms"), counter("longest cpu ms"), "", counter("over 4 ms"), counter("turns"),
          counter("over 4 ms %"), kStallMs, counter("over 4 ms, preempted"), counter("over 4 ms, waited"));
    };
    std::printf("\nUI thread's turns (medians of the runs):\n");
    turns("during a refresh", "ui thread longest turn");
    turns("with nothing running", "ui thread longest turn, idle");
    if (ms_.count("status refresh") != 0)
      std::printf("(the refresh on that thread would stop it for %.1f ms)\n", ms_.at("status refresh"));
  }

 private:
  std::map<std::string, double> ms_;
  std::map<std::string, std::map<std::string, double>> counters_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && argv[1] == kOneRefresh) return one_refresh(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (repository().empty()) return 1;
  auto repeat = [](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(1);
  };
  repeat(benchmark::RegisterBenchmark("status refresh", bm_status_refresh));
  repeat(benchmark::RegisterBenchmark("first status refresh", bm_first_status_refresh)->UseManualTime());
  repeat(benchmark::RegisterBenchmark("git status --porcelain=v1", bm_git_status)->UseManualTime());
  repeat(benchmark::RegisterBenchmark("blame", bm_blame));
  repeat(benchmark::RegisterBenchmark("library blame", bm_library_blame));
  repeat(benchmark::RegisterBenchmark("git blame --porcelain", bm_git_blame)->UseManualTime());
  repeat(benchmark::RegisterBenchmark("ui thread longest turn", bm_ui_stall)->UseManualTime());
  repeat(benchmark::RegisterBenchmark("ui thread longest turn, idle", bm_ui_turn)->UseManualTime());
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print();
  benchmark::Shutdown();
  return 0;
}
