// Walks and scans the real source tree (scripts/bench --corpus: the kernel sources, 306 real
// .gitignore files) into the workspace listing, and lists the same tree with `rg --files` and
// `git ls-files -co --exclude-standard` in the same run. Prints each median and the ratios.
// The peers are processes that also print their listing. The walker and the scan run in process,
// repeated on warm caches and a warm heap, which flatters them; "vyr scan (process)" is the scan
// as a process of its own that prints its files (vyr-walk-command), the figure to hold against the
// peers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../common/child_process.hpp"
#include "app_root/workspace_scan.hpp"
#include "base/testing/temp_dir.hpp"
#include "base/walker.hpp"

namespace {

namespace fs = std::filesystem;

vyr::WalkVisitor count_files(std::size_t& files) {
  return [&files](const vyr::WalkItem& item) {
    if (!item) return vyr::WalkStep::Continue;
    if (item->kind == vyr::EntryKind::Dir && item->name == ".git") return vyr::WalkStep::Skip;
    files += item->kind == vyr::EntryKind::File;
    return vyr::WalkStep::Continue;
  };
}

void bm_walk(benchmark::State& state, const fs::path& root, bool sorted) {
  std::size_t files = 0;
  for (auto _ : state) {
    files = 0;
    vyr::Walker::open(root, {.sorted = sorted}).walk(count_files(files));
  }
  state.counters["files"] = static_cast<double>(files);
}

void bm_walk_parallel(benchmark::State& state, const fs::path& root, std::size_t threads) {
  std::size_t files = 0;
  for (auto _ : state) {
    std::vector<std::size_t> counts(threads, 0);
    std::size_t next = 0;
    vyr::Walker::open(root).walk_parallel(threads, [&] { return count_files(counts[next++]); });
    files = 0;
    for (const auto c : counts) files += c;
  }
  state.counters["files"] = static_cast<double>(files);
}

void bm_scan(benchmark::State& state, const fs::path& root) {
  for (auto _ : state) {
    auto scan = vyr::scan_workspace(root);
    if (!scan) {
      state.SkipWithError(scan.error().c_str());
      break;
    }
    state.counters["files"] = static_cast<double>(scan->file_count);
    benchmark::DoNotOptimize(scan);
  }
}

void bm_process(benchmark::State& state, const std::vector<std::string>& argv, const fs::path& cwd) {
  const auto last = vyr::bench::time_child_runs(state, argv, cwd, std::nullopt, 0);
  if (last) state.counters["files"] = static_cast<double>(last->output_lines);
}

// Keeps each benchmark's median, for the table printed after the run.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Aggregate || r.aggregate_name != "median") continue;
      const auto files = r.counters.find("files");
      figures_[r.run_name.function_name] = {r.GetAdjustedRealTime(),
                                            files == r.counters.end() ? 0.0 : files->second.value};
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void print() const {
    const auto rg1 = figures_.find("rg --files -j1");
    const auto git = figures_.find("git ls-files -co --exclude-standard");
    const auto rg = figures_.find("rg --files");
    if (rg1 == figures_.end() || git == figures_.end() || rg == figures_.end()) return;
    std::printf("\n%-36s %9s %8s %14s %10s %9s\n", "median", "ms", "files", "/ rg --files -j1", "/ git", "/ rg");
    for (const auto& [name, figure] : figures_) {
      std::printf("%-36s %9.1f %8.0f %14.2f %10.2f %9.2f\n", name.c_str(), figure.first, figure.second,
                  figure.first / rg1->second.first, figure.first / git->second.first, figure.first / rg->second.first);
    }
    if (const auto process = figures_.find("vyr scan (process)"); process != figures_.end()) {
      std::printf("\nprocess against process: vyr scan %.1f ms / rg --files %.1f ms = %.2f\n", process->second.first,
                  rg->second.first, process->second.first / rg->second.first);
    }
  }

 private:
  std::map<std::string, std::pair<double, double>> figures_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const auto tree = vyr::bench::corpus_tree();
  if (!tree) {
    std::printf("walk_bench: needs the real source tree: scripts/bench --corpus\n");
    return 0;
  }
  std::printf("tree: %s\n", tree->c_str());
  // git lists a work tree through a repository kept apart, so the shared tree is not written to.
  vyr::testing::TempDir git_dir;
  vyr::bench::run_child({"git", "init", "-q", git_dir.path().string()});
  const std::string git_flags = "--git-dir=" + (git_dir / ".git").string();
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());

  const auto add = [](const std::string& name, auto&& fn, bool manual) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(), fn);
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true);
    if (manual)
      b->UseManualTime();
    else
      b->UseRealTime();
  };
  const fs::path root = *tree;
  add(
      "vyr walk", [root](benchmark::State& s) { bm_walk(s, root, false); }, false);
  add(
      "vyr walk sorted", [root](benchmark::State& s) { bm_walk(s, root, true); }, false);
  add(
      "vyr walk parallel", [root, cores](benchmark::State& s) { bm_walk_parallel(s, root, cores); }, false);
  add(
      "vyr scan_workspace", [root](benchmark::State& s) { bm_scan(s, root); }, false);
  add(
      "vyr scan (process)",
      [root](benchmark::State& s) { bm_process(s, {VYR_WALK_COMMAND, root.string()}, root); }, true);
  // rg with the walk the workspace uses: hidden entries, ignore files also outside a repository.
  add(
      "rg --files -j1",
      [root](benchmark::State& s) {
        bm_process(s, {"rg", "--files", "-j1", "--hidden", "--no-require-git"}, root);
      },
      true);
  add(
      "rg --files",
      [root](benchmark::State& s) {
        bm_process(s, {"rg", "--files", "--hidden", "--no-require-git"}, root);
      },
      true);
  add(
      "git ls-files -co --exclude-standard",
      [root, git_flags](benchmark::State& s) {
        bm_process(s, {"git", git_flags, "--work-tree=.", "ls-files", "-co", "--exclude-standard"}, root);
      },
      true);
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print();
  return 0;
}
