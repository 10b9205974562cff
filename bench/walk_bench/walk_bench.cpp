// Walks and scans into the workspace listing a generated tree (100,000 files in 10,000 folders,
// with .gitignore files, inside a git repository) and, when present, real source trees, and runs
// `rg --files -j1` on the same trees in the same run. Prints each time and the ratios to rg.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app_root/workspace_scan.hpp"
#include "base/walker.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

int run(std::vector<std::string> argv, const fs::path& cwd) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 10 x 10 x 100 leaf folders of 10 files each; every top and middle folder has a
// .gitignore; one file in ten and one leaf folder in fifty are ignored.
fs::path make_tree() {
  std::string templ = (fs::temp_directory_path() / "vyr-walk-bench-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) std::abort();
  const fs::path root = templ;
  for (int a = 0; a < 10; ++a) {
    const fs::path top = root / ("top" + std::to_string(a));
    for (int b = 0; b < 10; ++b) {
      const fs::path mid = top / ("mid" + std::to_string(b));
      for (int c = 0; c < 100; ++c) {
        const fs::path leaf = mid / ((c % 50 == 7 ? "build" : "leaf") + std::to_string(c));
        fs::create_directories(leaf);
        for (int f = 0; f < 10; ++f)
          std::ofstream(leaf / ("file" + std::to_string(f) + (f == 3 ? ".tmp" : ".c"))) << "x";
      }
      std::ofstream(mid / ".gitignore") << "build*/\n*.log\n";
    }
    std::ofstream(top / ".gitignore") << "*.tmp\n!keep.tmp\n";
  }
  std::ofstream(root / ".gitignore") << "target/\nnode_modules/\n";
  run({"git", "init", "-q"}, root);
  return root;
}

void bm_vyr_walk(benchmark::State& state, const fs::path& root, bool sorted) {
  vyr::WalkOptions options;
  options.sorted = sorted;
  options.filter = [](const vyr::WalkEntry& e) { return e.name != ".git"; };
  for (auto _ : state) {
    std::size_t files = 0;
    const vyr::Walker walker = vyr::Walker::open(root, options);
    walker.walk([&](const vyr::WalkEntry& e) { files += e.kind == vyr::EntryKind::File; },
                [](const vyr::WalkError&) {});
    state.counters["files"] = static_cast<double>(files);
    benchmark::DoNotOptimize(files);
  }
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

void bm_rg_files(benchmark::State& state, const fs::path& root) {
  for (auto _ : state) {
    if (run({"rg", "--files", "-j1"}, root) != 0) state.SkipWithError("rg --files failed");
  }
}

// Keeps each benchmark's time so the ratio can be printed from the same run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
        const std::string name = r.benchmark_name();
        times_[name.substr(0, name.find("/iterations:"))] = r.GetAdjustedRealTime();
      }
    ConsoleReporter::ReportRuns(runs);
  }
  void print_ratios(const std::vector<std::string>& labels) const {
    std::printf("\n%-20s %9s %10s %9s %9s %11s %11s\n", "tree", "walk ms", "sorted ms", "scan ms", "rg ms",
                "walk / rg", "scan / rg");
    for (const auto& label : labels) {
      const auto walk = times_.find("vyr_walk/" + label);
      const auto sorted = times_.find("vyr_walk_sorted/" + label);
      const auto scan = times_.find("scan_workspace/" + label);
      const auto rg = times_.find("rg_files/" + label);
      if (walk == times_.end() || sorted == times_.end() || scan == times_.end() || rg == times_.end()) continue;
      std::printf("%-20s %9.1f %10.1f %9.1f %9.1f %11.2f %11.2f\n", label.c_str(), walk->second, sorted->second,
                  scan->second, rg->second, walk->second / rg->second, scan->second / rg->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const fs::path generated = make_tree();
  std::vector<std::pair<std::string, fs::path>> trees = {{"generated-100k", generated}};
  for (const char* real : {"/usr/include", "/usr/share/doc"})
    if (fs::is_directory(real)) trees.emplace_back(real, real);
  std::vector<std::string> labels;
  for (const auto& [label, root] : trees) {
    labels.push_back(label);
    benchmark::RegisterBenchmark(("vyr_walk/" + label).c_str(), bm_vyr_walk, root, false)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
    benchmark::RegisterBenchmark(("vyr_walk_sorted/" + label).c_str(), bm_vyr_walk, root, true)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
    benchmark::RegisterBenchmark(("scan_workspace/" + label).c_str(), bm_scan, root)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
    benchmark::RegisterBenchmark(("rg_files/" + label).c_str(), bm_rg_files, root)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios(labels);
  fs::remove_all(generated);
  return 0;
}
