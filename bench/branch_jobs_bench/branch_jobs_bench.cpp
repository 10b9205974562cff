// Git jobs that must not hold up the next one, on generated repositories (made once with
// `git fast-import` and kept in ~/.cache/vyr-bench):
// - the branch picker in a real (headless) window: a branch that changes 3,000 files is selected,
//   its preview starts, and 300 ms later the next row is selected; the figure runs from that
//   selection to the next row's drawn preview. Beside it, as the processes that do the work,
//   `git diff` of each branch since its merge base.
// - ahead/behind of 100 branches as the picker counts them (in process) and as
//   `git rev-list --left-right --count` counts them, one process per branch; the two must agree.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../common/child_process.hpp"
#include "../common/generated_repository.hpp"
#include "app_root/app_root.hpp"
#include "app_root/command_table.hpp"
#include "base/process.hpp"
#include "git/branches.hpp"
#include "main/launch.hpp"
#include "main/open_request.hpp"
#include "ui/platform/headless/headless_platform.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kWideFiles = 3'000;
constexpr int kBranches = 100;

std::string file_path(int index) { return "src/d" + std::to_string(index / 100) + "/f" + std::to_string(index) + ".c"; }

std::string file_text(int index, int version) {
  std::string text;
  for (int line = 0; line < 60; ++line) {
    const bool changed = version > 0 && line % 6 == 0;
    text += "int f" + std::to_string(index) + "_" + std::to_string(line) + "(void) { return " +
            std::to_string(changed ? version * 1000 + line : line) + "; }\n";
  }
  return text;
}

// Commit `mark` of `ref`, dated by its mark.
void add_commit(std::string& stream, const std::string& ref, int mark, const std::string& from) {
  const std::string message = ref + " " + std::to_string(mark);
  stream += "commit " + ref + "\nmark :" + std::to_string(mark) + "\ncommitter Ann Lee <ann@example.com> " +
            std::to_string(1'600'000'000 + mark * 600) + " +0000\ndata " + std::to_string(message.size()) + "\n" +
            message + "\n";
  if (!from.empty()) stream += "from " + from + "\n";
}

// main: the 3,000 files, then 200 commits of one file each. "wide" forks at the first commit and
// changes every file; "next" forks there too and changes two; topic-N fork along main with
// 1 to 4 commits, some merging main back.
std::string history_stream() {
  std::string stream;
  int mark = 0;
  add_commit(stream, "refs/heads/main", ++mark, "");
  for (int i = 0; i < kWideFiles; ++i) vyr::bench::add_inline_blob(stream, file_path(i), file_text(i, 0));
  const int root = mark;
  for (int c = 0; c < 200; ++c) {
    add_commit(stream, "refs/heads/main", ++mark, "");
    vyr::bench::add_inline_blob(stream, file_path(c * 7 % kWideFiles), file_text(c * 7 % kWideFiles, c + 1));
  }
  add_commit(stream, "refs/heads/wide", ++mark, ":" + std::to_string(root));
  for (int i = 0; i < kWideFiles; ++i) vyr::bench::add_inline_blob(stream, file_path(i), file_text(i, 9000));
  add_commit(stream, "refs/heads/next", ++mark, ":" + std::to_string(root));
  for (int i : {1, 2}) vyr::bench::add_inline_blob(stream, file_path(i), file_text(i, 9001));
  for (int b = 0; b < kBranches; ++b) {
    const std::string ref = "refs/heads/topic-" + std::to_string(b);
    const int fork = root + 1 + (b * 37) % 200;
    for (int c = 0; c <= b % 4; ++c) {
      add_commit(stream, ref, ++mark, c == 0 ? ":" + std::to_string(fork) : "");
      if (c == 2) stream += "merge :" + std::to_string(root + 200) + "\n";
      vyr::bench::add_inline_blob(stream, "topic/" + std::to_string(b) + ".txt", std::to_string(c) + "\n");
    }
  }
  return stream;
}

const fs::path& repository() {
  static const fs::path repo = vyr::bench::generated_repository("branch-jobs-3000", history_stream).value_or(fs::path());
  return repo;
}

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

struct PickerWindow {
  PickerWindow() {
    vyr::OpenRequest request{.line = {}, .root = repository(), .file = repository() / file_path(0), .diff = {}};
    root = vyr::open_workspace_window(app, std::make_shared<vyr::Settings>(), request);
    root->view_mode = vyr::ViewMode::Full;
    platform.run_until_idle(app);
  }

  std::optional<uint64_t> row_of(const std::string& name) const {
    for (uint64_t i = 0; i < root->branches.size(); ++i)
      if (root->branches[i].name == name) return i;
    return std::nullopt;
  }

  // Selects "wide", lets its preview run for a while, selects "next": the time until the next
  // row's preview is shown.
  std::optional<double> next_preview_after_wide() {
    root->close_overlay();
    root->branch_preview.preview_cache.clear();
    platform.run_until_idle(app);
    vyr::run_command(*root, "vyr::ShowBranches");
    app.run_pending();
    auto wide = row_of("wide");
    auto next = row_of("next");
    if (!wide || !next) return std::nullopt;
    root->press_branch_row(*wide);
    const auto stay = Clock::now() + 300ms;
    while (Clock::now() < stay) {
      app.run_pending();
      std::this_thread::sleep_for(5ms);
    }
    const auto start = Clock::now();
    root->press_branch_row(*next);
    const auto& state = root->branch_preview;
    const auto give_up = start + 300s;
    while (Clock::now() < give_up) {
      app.run_pending();
      if (state.shown_preview && state.selected_ref == "refs/heads/next") {
        const double ms = ms_since(start);
        platform.run_until_idle(app);
        return ms;
      }
      std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
  }

  vyr::ui::HeadlessPlatform platform;
  vyr::ui::App app{platform};
  std::shared_ptr<vyr::AppRoot> root;
};

void bm_next_preview(benchmark::State& state) {
  PickerWindow window;
  for (auto _ : state) {
    auto ms = window.next_preview_after_wide();
    if (!ms) {
      state.SkipWithError("the next row's preview never came");
      return;
    }
    state.SetIterationTime(*ms / 1000.0);
  }
}

// The process that makes a branch's diff since its merge base with main, as a peer figure.
void bm_git_diff(benchmark::State& state, const std::string& branch) {
  for (auto _ : state) {
    auto run = vyr::bench::run_child({"git", "diff", "-M", "main..." + branch, "--"}, repository());
    if (!run || run->exit_code != 0) {
      state.SkipWithError("git diff failed");
      return;
    }
    state.SetIterationTime(run->seconds);
  }
}

std::vector<std::string> counted_refs() {
  std::vector<std::string> refs;
  for (int b = 0; b < kBranches; ++b) refs.push_back("refs/heads/topic-" + std::to_string(b));
  return refs;
}

// git's own counts of `ref` against HEAD: (branch only, HEAD only).
std::optional<vyr::AheadBehind> git_counts(const std::string& ref, double& seconds) {
  const auto start = Clock::now();
  auto out = vyr::run_to_completion({"git", "rev-list", "--left-right", "--count", "HEAD..." + ref}, repository());
  seconds += ms_since(start) / 1000.0;
  if (!out || !out->status.success()) return std::nullopt;
  std::istringstream counts(out->stdout_text);
  vyr::AheadBehind result;
  counts >> result.behind >> result.ahead;
  return result;
}

void bm_counts_in_process(benchmark::State& state) {
  const std::vector<std::string> refs = counted_refs();
  for (auto _ : state) {
    const auto start = Clock::now();
    const std::vector<vyr::BranchCount> counts = vyr::branch_counts(repository(), refs);
    state.SetIterationTime(ms_since(start) / 1000.0);
    if (counts.size() != refs.size()) {
      state.SkipWithError("some branches were not counted");
      return;
    }
  }
}

void bm_counts_git(benchmark::State& state) {
  const std::vector<std::string> refs = counted_refs();
  const std::vector<vyr::BranchCount> ours = vyr::branch_counts(repository(), refs);
  for (auto _ : state) {
    double seconds = 0;
    for (size_t i = 0; i < refs.size(); ++i) {
      auto theirs = git_counts(refs[i], seconds);
      if (!theirs || i >= ours.size() || ours[i].counts != *theirs) {
        state.SkipWithError(("counts differ from git's for " + refs[i]).c_str());
        return;
      }
    }
    state.SetIterationTime(seconds);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (repository().empty()) return 1;
  auto repeat = [](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(1)->UseManualTime();
  };
  repeat(benchmark::RegisterBenchmark("picker: next preview after leaving a 3,000-file branch", bm_next_preview));
  repeat(benchmark::RegisterBenchmark("git diff of the 3,000-file branch (process)", bm_git_diff, "wide"));
  repeat(benchmark::RegisterBenchmark("git diff of the next branch (process)", bm_git_diff, "next"));
  repeat(benchmark::RegisterBenchmark("ahead/behind of 100 branches (in process)", bm_counts_in_process));
  repeat(benchmark::RegisterBenchmark("git rev-list --left-right --count x100 (processes)", bm_counts_git));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
