// The finder over 100,000 workspace paths, per keystroke, next to `fzf --filter` on the same list.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <algorithm>
#include <random>

#include "base/testing/temp_dir.hpp"
#include "base/unique_fd.hpp"
#include "fuzzy/finder_candidates.hpp"

extern char** environ;

namespace {

constexpr std::size_t kPaths = 100'000;

std::vector<std::string> make_paths() {
  const std::vector<std::string> dirs = {"src", "lib", "tests", "crates", "app", "docs", "vendor", "tools"};
  const std::vector<std::string> parts = {"widget", "buffer", "render", "parser", "config", "window",
                                          "editor", "search", "layout", "theme", "event", "network"};
  const std::vector<std::string> exts = {".rs", ".cpp", ".hpp", ".ts", ".md", ".json", ".py"};
  std::mt19937 rng(7);
  auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
  std::vector<std::string> out;
  out.reserve(kPaths);
  for (std::size_t i = 0; i < kPaths; ++i) {
    std::string p = pick(dirs) + "/" + pick(parts) + "_" + std::to_string(i % 97);
    for (unsigned depth = rng() % 4; depth > 0; --depth) p += "/" + pick(parts);
    out.push_back(p + "_" + pick(parts) + std::to_string(i) + pick(exts));
  }
  std::ranges::sort(out);  // workspace entries come sorted by path
  // A scan stores its entries in the order it finds them; copying after the sort gives the strings
  // that memory order instead of the scattered one of the sorted random list.
  return {out.begin(), out.end()};
}

const std::vector<std::string>& paths() {
  static const auto value = make_paths();
  return value;
}

const std::vector<vyr::fuzzy::FinderCandidate>& candidates() {
  static const auto value = vyr::fuzzy::finder_candidates(paths(), std::vector<std::string>{paths()[5]}, {});
  return value;
}

const char* const kQueries[] = {"e", "wdgt", "src/render", "parser_42.rs"};

void BM_FinderRows(benchmark::State& state) {
  const char* query = kQueries[state.range(0)];
  std::size_t rows = 0;
  for (auto _ : state) {
    // What one keystroke costs: the candidate list rebuilt, every path matched, 200 rows ranked.
    const auto list = vyr::fuzzy::finder_candidates(paths(), std::vector<std::string>{paths()[5]}, {});
    const auto hits = vyr::fuzzy::file_finder_results(query, list, 200);
    rows = hits.size();
    benchmark::DoNotOptimize(hits.data());
  }
  state.SetLabel(std::string(query) + " rows=" + std::to_string(rows));
}

void BM_CandidatesOnly(benchmark::State& state) {
  for (auto _ : state) {
    const auto list = vyr::fuzzy::finder_candidates(paths(), std::vector<std::string>{paths()[5]}, {});
    benchmark::DoNotOptimize(list.data());
  }
}

void BM_MatchOnly(benchmark::State& state) {
  const char* query = kQueries[state.range(0)];
  for (auto _ : state) {
    auto hits = vyr::fuzzy::file_finder_results(query, candidates(), 200);
    benchmark::DoNotOptimize(hits.data());
  }
  state.SetLabel(query);
}

// `fzf --filter QUERY` reading the same list from a file, output to /dev/null.
void BM_Fzf(benchmark::State& state) {
  static vyr::testing::TempDir dir;
  static const auto list = [] {
    std::string text;
    for (const auto& p : paths()) text += p + "\n";
    return dir.write("paths.txt", text);
  }();
  const char* query = kQueries[state.range(0)];
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    vyr::UniqueFd in(::open(list.c_str(), O_RDONLY | O_CLOEXEC));
    vyr::UniqueFd out(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, out.get(), 1);
    std::string arg_query = query;
    std::string name = "fzf";
    std::string filter = "--filter";
    char* argv[] = {name.data(), filter.data(), arg_query.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "fzf", &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("fzf not found");
      break;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetLabel(query);
}

}  // namespace

BENCHMARK(BM_FinderRows)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CandidatesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchOnly)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fzf)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
