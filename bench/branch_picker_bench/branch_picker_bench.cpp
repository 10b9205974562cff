// Opening the branch picker in a real (headless) window on a generated repository of 5,000 files,
// 2,000 commits on main and 200 branches that fork from it at spread-out points with 1 to 6 commits
// of their own (made once with `git fast-import` and kept in ~/.cache/vyr-bench):
// - from the command to the first frame that draws the branch list (the listing runs on the UI
//   thread; counts and preview do not);
// - from the command until the counts of every counted branch (the first 100) are in and drawn;
// - from the command until the selected branch's preview is drawn;
// - the UI thread's longest turn while the counts and the preview run;
// and, for scale, `git for-each-ref` as the listing runs it, as a process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../common/child_process.hpp"
#include "../common/generated_repository.hpp"
#include "app_root/app_root.hpp"
#include "app_root/command_table.hpp"
#include "base/process.hpp"
#include "main/launch.hpp"
#include "main/open_request.hpp"
#include "ui/platform/headless/headless_platform.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 5'000;
constexpr int kMainCommits = 2'000;
constexpr int kBranches = 200;
constexpr size_t kCounted = 100;  // the picker counts the first 100 branches

std::string file_path(int index) {
  return "src/d" + std::to_string(index / 100) + "/file_" + std::to_string(index) + ".c";
}

std::string file_text(int index, int version) {
  std::string text;
  for (int line = 0; line < 12; ++line)
    text += "int f" + std::to_string(index) + "_" + std::to_string(line) + "(void) { return " +
            std::to_string(version * 31 + line) + "; }\n";
  return text;
}

void add_commit(std::string& stream, const std::string& ref, int mark, int time, const std::string& message,
                const std::string& from) {
  stream += "commit " + ref + "\nmark :" + std::to_string(mark) + "\ncommitter Ann Lee <ann@example.com> " +
            std::to_string(1'600'000'000 + time * 600) + " +0000\ndata " + std::to_string(message.size()) + "\n" +
            message + "\n";
  if (!from.empty()) stream += "from " + from + "\n";
}

std::string history_stream() {
  std::mt19937 rng(11);
  std::string stream;
  int version = 0;
  for (int c = 1; c <= kMainCommits; ++c) {
    add_commit(stream, "refs/heads/main", c, c, "main " + std::to_string(c), "");
    if (c == 1) {
      for (int i = 0; i < kFiles; ++i) vyr::bench::add_inline_blob(stream, file_path(i), file_text(i, 0));
    } else {
      for (int n = 0; n < 3; ++n) {
        const int i = static_cast<int>(rng() % kFiles);
        vyr::bench::add_inline_blob(stream, file_path(i), file_text(i, ++version));
      }
    }
  }
  int mark = kMainCommits;
  for (int b = 0; b < kBranches; ++b) {
    const std::string ref = "refs/heads/topic-" + std::to_string(b);
    const int fork = kMainCommits - static_cast<int>(rng() % 1500);
    const int own = 1 + static_cast<int>(rng() % 6);
    for (int c = 0; c < own; ++c) {
      ++mark;
      add_commit(stream, ref, mark, fork + c + 1, "topic " + std::to_string(b) + " step " + std::to_string(c),
                 c == 0 ? ":" + std::to_string(fork) : "");
      for (int n = 0; n < 4; ++n) {
        const int i = static_cast<int>(rng() % kFiles);
        vyr::bench::add_inline_blob(stream, file_path(i), file_text(i, ++version));
      }
    }
  }
  return stream;
}

std::optional<fs::path> bench_repository() {
  return vyr::bench::generated_repository("branch-picker-200", history_stream);
}

const fs::path& repository() {
  static const fs::path repo = bench_repository().value_or(fs::path());
  return repo;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Opening {
  double first_list_ms = 0;
  double counts_ms = 0;
  double preview_ms = 0;
  double longest_turn_ms = 0;
};

// A real window on the repository, turning its UI thread as the desktop loop would (tasks, then
// one frame) while the picker opens and its background work comes in.
struct WindowOnRepository {
  WindowOnRepository() {
    vyr::OpenRequest request{.line = {}, .root = repository(), .file = repository() / file_path(0), .diff = {}};
    root = vyr::open_workspace_window(app, std::make_shared<vyr::Settings>(), request);
    root->view_mode = vyr::ViewMode::Full;
    platform.run_until_idle(app);
  }

  std::optional<Opening> open_picker() {
    root->close_overlay();
    platform.run_until_idle(app);
    Opening o;
    const auto start = Clock::now();
    vyr::run_command(*root, "vyr::ShowBranches");
    app.run_pending();
    if (!root->window()->bounds_of({"branch", 0})) return std::nullopt;
    o.first_list_ms = ms_since(start);
    o.longest_turn_ms = o.first_list_ms;
    const auto& state = root->branch_preview;
    while (state.branch_counts.size() < std::min(kCounted, root->branches.size()) || !state.shown_preview) {
      app.wait_for_background();
      const auto turn = Clock::now();
      app.run_pending();
      o.longest_turn_ms = std::max(o.longest_turn_ms, ms_since(turn));
      if (o.counts_ms == 0 && state.branch_counts.size() >= std::min(kCounted, root->branches.size()))
        o.counts_ms = ms_since(start);
      if (o.preview_ms == 0 && state.shown_preview) o.preview_ms = ms_since(start);
      if (!app.background_busy() && !app.run_pending() &&
          (state.branch_counts.size() < std::min(kCounted, root->branches.size()) || !state.shown_preview))
        return std::nullopt;  // everything ended and something is missing
    }
    return o;
  }

  vyr::ui::HeadlessPlatform platform;
  vyr::ui::App app{platform};
  std::shared_ptr<vyr::AppRoot> root;
};

template <double Opening::*Figure>
void bm_opening(benchmark::State& state) {
  WindowOnRepository window;
  for (auto _ : state) {
    auto opening = window.open_picker();
    if (!opening) {
      state.SkipWithError("the picker did not list, count and preview");
      return;
    }
    state.SetIterationTime((*opening).*Figure / 1000.0);
    state.counters["branches"] = static_cast<double>(window.root->branches.size());
  }
}

void bm_git_for_each_ref(benchmark::State& state) {
  for (auto _ : state) {
    auto run = vyr::bench::run_child(
        {"git", "for-each-ref", "--sort=-committerdate",
         "--format=%(refname)%00%(HEAD)%00%(subject)%00%(committerdate:relative)", "refs/heads", "refs/remotes"},
        repository());
    if (!run) {
      state.SkipWithError("git for-each-ref failed");
      return;
    }
    state.SetIterationTime(run->seconds);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (repository().empty()) return 1;
  auto repeat = [](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(1)->UseManualTime();
  };
  repeat(benchmark::RegisterBenchmark("picker: first drawn list", bm_opening<&Opening::first_list_ms>));
  repeat(benchmark::RegisterBenchmark("picker: all counts drawn", bm_opening<&Opening::counts_ms>));
  repeat(benchmark::RegisterBenchmark("picker: selected preview drawn", bm_opening<&Opening::preview_ms>));
  repeat(benchmark::RegisterBenchmark("picker: longest UI turn", bm_opening<&Opening::longest_turn_ms>));
  repeat(benchmark::RegisterBenchmark("git for-each-ref (process)", bm_git_for_each_ref));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
