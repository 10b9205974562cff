// The file finder on the real tree's paths (scripts/bench --corpus; else 100,000 generated ones):
// - in process: one keystroke as the window does it, and the matching alone (no peer runs in
//   process);
// - process with process: `vyr-find-command QUERY` against `fzf --filter QUERY`, both reading the
//   same list on standard input and printing every match, best first.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>

#include "../common/child_process.hpp"
#include "base/testing/temp_dir.hpp"
#include "base/walker.hpp"
#include "fuzzy/finder_candidates.hpp"

namespace {

constexpr std::size_t kPaths = 100'000;

std::vector<std::string> make_paths() {
  const std::vector<std::string> dirs = {"src", "lib", "tests", "crates", "app", "docs", "vendor", "tools"};
  const std::vector<std::string> parts = {"widget", "buffer", "render", "parser", "config", "window",
                                          "editor", "search", "layout", "theme",  "event",  "network"};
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

// The real tree's files as the workspace lists them, in path order.
std::vector<std::string> corpus_paths(const std::filesystem::path& root) {
  std::vector<std::string> out;
  vyr::Walker::open(root, {.sorted = true}).walk([&](const vyr::WalkItem& item) {
    if (!item) return vyr::WalkStep::Continue;
    if (item->kind == vyr::EntryKind::Dir && item->name == ".git") return vyr::WalkStep::Skip;
    if (item->kind == vyr::EntryKind::File) out.emplace_back(item->rel_path);
    return vyr::WalkStep::Continue;
  });
  return out;
}

const std::vector<std::string>& paths() {
  static const auto value = [] {
    const auto corpus = vyr::bench::corpus_tree();
    return corpus ? corpus_paths(*corpus) : make_paths();
  }();
  return value;
}

// The same list as a file, for the commands' standard input.
const std::filesystem::path& path_list() {
  static vyr::testing::TempDir dir;
  static const auto list = [] {
    std::string text;
    for (const auto& p : paths()) text += p + "\n";
    return dir.write("paths.txt", text);
  }();
  return list;
}

const std::vector<vyr::fuzzy::FinderCandidate>& candidates() {
  static const auto value = vyr::fuzzy::finder_candidates(paths(), std::vector<std::string>{paths()[5]}, {});
  return value;
}

// A letter, a scattered abbreviation, a folder prefix and a file name: for the real tree, and
// for the generated paths.
const char* const kRealQueries[] = {"e", "usbcre", "drivers/net", "core.c"};
const char* const kGeneratedQueries[] = {"e", "wdgt", "src/render", "parser_42.rs"};
constexpr int kQueryCount = 4;

const char* query_text(std::int64_t i) {
  return (vyr::bench::corpus_tree() ? kRealQueries : kGeneratedQueries)[static_cast<std::size_t>(i)];
}

void BM_FinderRows(benchmark::State& state) {
  const char* query = query_text(state.range(0));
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
  const char* query = query_text(state.range(0));
  for (auto _ : state) {
    auto hits = vyr::fuzzy::file_finder_results(query, candidates(), 200);
    benchmark::DoNotOptimize(hits.data());
  }
  state.SetLabel(query);
}

// The query typed a letter at a time into one search, as the window's finder meets it; the time is
// that of the whole query, the counters the mean and the slowest keystroke. The first letter
// matches every candidate; later ones narrow what the one before matched.
void BM_FinderTyping(benchmark::State& state) {
  const std::string query = query_text(state.range(0));
  double slowest_ms = 0;
  double total_ms = 0;
  for (auto _ : state) {
    vyr::fuzzy::FinderSearch search;
    for (std::size_t typed = 1; typed <= query.size(); ++typed) {
      const auto start = std::chrono::steady_clock::now();
      search.update(std::string_view(query).substr(0, typed), candidates(), 1, 200);
      benchmark::DoNotOptimize(search.hits().data());
      const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
      state.SetIterationTime(took.count() / 1000.0);
      slowest_ms = std::max(slowest_ms, took.count());
      total_ms += took.count();
    }
  }
  state.counters["mean_key_ms"] = total_ms / static_cast<double>(state.iterations() * query.size());
  state.counters["slowest_key_ms"] = slowest_ms;
  state.SetLabel(query + " typed letter by letter");
}

void run_command(benchmark::State& state, const std::vector<std::string>& argv) {
  const auto last = vyr::bench::time_child_runs(state, argv, ".", path_list());
  if (!last) return;
  state.counters["lines"] = static_cast<double>(last->output_lines);
  state.counters["peak_MB"] = static_cast<double>(last->peak_rss_kb) / 1024.0;
  state.SetLabel(argv.back());
}

void BM_FindCommand(benchmark::State& state) { run_command(state, {VYR_FIND_COMMAND, query_text(state.range(0))}); }
void BM_Fzf(benchmark::State& state) { run_command(state, {"fzf", "--filter", query_text(state.range(0))}); }

// Keeps each benchmark's mean and counters, for the process table printed after the run.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      const auto counter = [&](const char* name) {
        const auto it = r.counters.find(name);
        return it == r.counters.end() ? 0.0 : it->second.value;
      };
      figures_[r.run_name.function_name + "/" + r.run_name.args] = {r.GetAdjustedRealTime(), counter("lines"),
                                                                    counter("peak_MB")};
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void print() const {
    std::printf("\n%zu paths; process with process (mean ms, peak MB)\n", paths().size());
    std::printf("%-14s %10s %10s %6s | %8s %8s | %8s %8s\n", "query", "vyr ms", "fzf ms", "ratio", "vyr MB", "fzf MB",
                "vyr hits", "fzf hits");
    for (int i = 0; i < kQueryCount; ++i) {
      const auto vyr = figures_.find("BM_FindCommand/" + std::to_string(i));
      const auto fzf = figures_.find("BM_Fzf/" + std::to_string(i));
      if (vyr == figures_.end() || fzf == figures_.end()) continue;
      std::printf("%-14s %10.1f %10.1f %6.2f | %8.1f %8.1f | %8.0f %8.0f\n", query_text(i), vyr->second[0],
                  fzf->second[0], vyr->second[0] / fzf->second[0], vyr->second[2], fzf->second[2], vyr->second[1],
                  fzf->second[1]);
    }
  }

 private:
  std::map<std::string, std::array<double, 3>> figures_;
};

}  // namespace

BENCHMARK(BM_FinderRows)->DenseRange(0, kQueryCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CandidatesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchOnly)->DenseRange(0, kQueryCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinderTyping)->DenseRange(0, kQueryCount - 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindCommand)
    ->DenseRange(0, kQueryCount - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_Fzf)->DenseRange(0, kQueryCount - 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("paths: %s\n",
              vyr::bench::corpus_tree() ? "the real tree's files" : "generated (scripts/bench --corpus)");
  // The tree is walked and its candidates prepared before any timing, not in the first benchmark's first run.
  (void)candidates();
  (void)path_list();
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print();
  return 0;
}
