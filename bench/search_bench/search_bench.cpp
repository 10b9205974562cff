// Project search on the real source tree (scripts/bench --corpus; else a generated tree, made
// before any timing), next to ripgrep on the same tree in the same run:
// - process with process: `vyr-search-command` (the search printing every matching line, as a
//   command) against `rg -n`, both with their default threads and with one, wall time and peak
//   memory of the child;
// - in process: the search alone, with every core and with one, and as the window runs it (120
//   hits, then it stops).
// Both walk with their real ignore engines. Prints a table of the figures and ratios at the end.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "../common/child_process.hpp"
#include "base/testing/temp_dir.hpp"
#include "search/search.hpp"

namespace {

namespace fs = std::filesystem;
using vyr::search::SearchHit;
using vyr::search::SearchOptions;
using vyr::search::SearchRequest;

// The generated tree plants this word only in marker lines, and queries() looks for it there as
// the rare literal.
constexpr std::string_view kRareWord = "kVyrRareNeedle";
constexpr std::array<std::string_view, 20> kWords = {
    "widget",  "buffer",  "render",  "parser",   "config", "window", "editor", "layout", "theme",  "event",
    "network", "handler", "request", "response", "value",  "index",  "result", "state",  "cursor", "range"};

// A generated tree of code-like files, for runs without the real tree: 3,000 files, a .gitignore
// that leaves out a build folder and logs (300 files more), inside a git repository.
class GeneratedTree {
 public:
  // The fixed seeds, 5 for names and sizes and 11 for contents, make one build write the same tree
  // on each run, so figures from separate runs can be compared.
  GeneratedTree() {
    std::mt19937 rng(5);
    fs::create_directories(dir_ / ".git");
    dir_.write(".gitignore", "/target/\n*.log\n");
    // Gives 8,000 to 57,999 bytes. file() writes whole lines, so a file can end a little past its
    // size.
    const auto size = [&] { return 8'000 + rng() % 50'000; };
    for (std::size_t i = 0; i < 3000; ++i) {
      // The trailing number keeps the paths unique although the words repeat: file 17 is
      // "crates/parser_17/src/config/", a random word, then "_17.rs".
      const std::string name = "crates/" + std::string(kWords[i % 7]) + "_" + std::to_string(i % 40) + "/src/" +
                               std::string(kWords[i % 13]) + "/" + std::string(kWords[rng() % kWords.size()]) + "_" +
                               std::to_string(i) + ".rs";
      // The condition holds for 17, 317 and so on up to 2717, so ten files are asked to carry the
      // rare word.
      dir_.write(name, file(size(), i % 300 == 17));
    }
    for (std::size_t i = 0; i < 300; ++i) {
      // Odd numbers go under target/, left out by the first ignore rule, and even ones to .log
      // files, left out by the second. Multiples of 10 are even, so the rare word is asked for in
      // 30 logs, and a search that read ignored files could show it in its line count.
      dir_.write(i % 2 ? "target/debug/out_" + std::to_string(i) + ".rs" : "logs/run_" + std::to_string(i) + ".log",
                 file(size(), i % 10 == 0));
    }
  }
  const fs::path& path() const { return dir_.path(); }

 private:
  std::string file(std::size_t bytes, bool with_rare) {
    std::string text;
    // npos means that no marker is due, since the text size cannot reach it.
    auto rare_at = with_rare ? rng_() % bytes : std::string::npos;
    while (text.size() < bytes) {
      if (text.size() >= rare_at) {
        text += "    let marker = " + std::string(kRareWord) + "; // keep\n";
        rare_at = std::string::npos;
      }
      text += line();
    }
    return text;
  }
  std::string word() { return std::string(kWords[rng_() % kWords.size()]); }
  std::string line() {
    // The default takes 4 and 5, so about a third of the lines are method calls. Only case 1 holds
    // "return". The regex query finds case 3, and also case 0 when its second word is "handler",
    // as in "fn widget_handler(&mut self)".
    switch (rng_() % 6) {
      case 0:
        return "fn " + word() + "_" + word() + "(&mut self) -> Result<(), Error> {\n";
      case 1:
        return "        if self." + word() + ".is_" + word() + "() { return " + word() + "; }\n";
      case 2:
        return "    // The " + word() + " keeps the " + word() + " until the " + word() + " ends.\n";
      case 3:
        return "        " + word() + "_handler(&" + word() + ", " + word() + ");\n";
      case 4:
        return "    }\n";
      default:
        return "        let " + word() + " = " + word() + "." + word() + "(" + word() + ");\n";
    }
  }

  vyr::testing::TempDir dir_;
  std::mt19937 rng_{11};
};

// The label ends each benchmark's name and is what print_table() looks results up by, so two
// queries must not share one.
struct Query {
  const char* label;
  std::string text;
  SearchOptions options;
};

// Apart from "return", the patterns for the real tree match nothing in the generated text, hence
// the second set.
std::vector<Query> queries(bool real_tree) {
  return {
      {"rare literal", real_tree ? "EXPORT_SYMBOL_GPL(pci_epf_bind)" : std::string(kRareWord), {.regex = false}},
      {"common word", "return", {.regex = false}},
      {"regex", real_tree ? "\\w+_lock\\(&\\w+" : "\\w+_handler\\(&\\w+", {.regex = true}},
      {"case-insensitive word", real_tree ? "mutex" : "widget", {.regex = false, .match_case = false}},
  };
}

// Both programs read -F and -i alike. "-j1" must stay last, because bm_command() splits it and
// appends the number after the loop.
std::vector<std::string> flags(const Query& query, bool one_thread) {
  std::vector<std::string> out;
  if (!query.options.regex) out.emplace_back("-F");
  if (!query.options.match_case) out.emplace_back("-i");
  if (one_thread) out.emplace_back("-j1");
  return out;
}

void run_process(benchmark::State& state, const std::vector<std::string>& argv) {
  const auto last = vyr::bench::time_child_runs(state, argv);
  // Without a result the counters stay unset, and the table reads an unset counter as 0.
  if (!last) return;
  state.counters["lines"] = static_cast<double>(last->output_lines);
  state.counters["peak_MB"] = static_cast<double>(last->peak_rss_kb) / 1024.0;
}

void bm_command(benchmark::State& state, const Query& query, const fs::path& tree, bool one_thread) {
  std::vector<std::string> argv = {VYR_SEARCH_COMMAND};
  // Our command takes the thread count only as a separate argument; "-j1" would count as an
  // operand and end in the usage message. With one thread, {"-F", "-i", "-j1"} becomes -F -i -j 1,
  // then the pattern and the folder.
  for (auto& flag : flags(query, one_thread)) argv.push_back(flag == "-j1" ? "-j" : flag);
  if (one_thread) argv.emplace_back("1");
  argv.insert(argv.end(), {query.text, tree.string()});
  run_process(state, std::move(argv));
}

void bm_rg(benchmark::State& state, const Query& query, const fs::path& tree, bool one_thread) {
  // The same walk as the workspace's: hidden entries, ignore files also outside a repository, no links.
  std::vector<std::string> argv = {"rg", "-n", "--hidden", "--no-follow", "--no-require-git"};
  for (auto& flag : flags(query, one_thread)) argv.push_back(flag);
  // The "--" ends the options, so a pattern that starts with a dash is still read as a pattern.
  argv.insert(argv.end(), {"--", query.text, tree.string()});
  run_process(state, std::move(argv));
}

void bm_in_process(benchmark::State& state, const Query& query, const fs::path& tree, std::size_t threads) {
  std::uint64_t lines = 0;
  for (auto _ : state) {
    // No hit limit here, so the count covers all matching lines and can be compared with the
    // command's.
    const SearchRequest request{std::nullopt, tree, query.text, {}, {}, query.options};
    std::uint64_t hits = 0;
    // The callback adds to a plain counter, so it relies on batches being handed over one at a
    // time.
    const auto outcome = vyr::search::search_workspace(request, {}, threads,
                                                       [&](std::vector<SearchHit>& batch) { hits += batch.size(); });
    if (outcome.last_error) state.SkipWithError(outcome.last_error->c_str());
    lines = hits;
  }
  state.counters["lines"] = static_cast<double>(lines);
}

// As the window runs it: every core, 120 hits, sorted.
void bm_window_run(benchmark::State& state, const Query& query, const fs::path& tree) {
  for (auto _ : state) {
    // The limit is what sets this apart from bm_in_process(). The hits come back in the outcome,
    // not in batches.
    const SearchRequest request{vyr::search::kSearchHitLimit, tree, query.text, {}, {}, query.options};
    const auto outcome = vyr::search::spawn_search(request);
    if (outcome.last_error) state.SkipWithError(outcome.last_error->c_str());
    benchmark::DoNotOptimize(outcome.hits.data());
  }
}

// Keeps each benchmark's median and counters, for the table printed after the run.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  // A counter that a benchmark does not set stays 0, as peak_mb does for the in-process ones.
  struct Figure {
    double ms = 0;
    double lines = 0;
    double peak_mb = 0;
  };
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      // Five repetitions also yield a mean and spreads; only the median is kept. A failed run
      // leaves no figure, so its table row is dropped.
      if (r.error_occurred || r.run_type != Run::RT_Aggregate || r.aggregate_name != "median") continue;
      const auto counter = [&](const char* name) {
        const auto it = r.counters.find(name);
        return it == r.counters.end() ? 0.0 : it->second.value;
      };
      // function_name is the registered name without the suffixes for iterations, repeats and
      // timing, so find("rg/regex") works. The time is in the benchmark's own unit, which is
      // milliseconds only because main() sets it.
      figures_[r.run_name.function_name] = {r.GetAdjustedRealTime(), counter("lines"), counter("peak_MB")};
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Null when the benchmark was filtered out or failed. The pointer stays good while later results
  // are added, as map entries do not move.
  const Figure* find(const std::string& name) const {
    const auto it = figures_.find(name);
    return it == figures_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Figure> figures_;
};

void print_table(const TableReporter& reporter, const std::vector<Query>& all, unsigned cores) {
  std::printf("\nprocess with process (median wall ms, peak MB), %u threads by default:\n", cores);
  std::printf("%-22s %9s %9s %6s | %9s %9s %6s | %8s %8s %6s | %9s %9s\n", "query", "vyr", "rg", "ratio", "vyr -j1",
              "rg -j1", "ratio", "vyr MB", "rg MB", "ratio", "vyr lines", "rg lines");
  for (const auto& q : all) {
    const std::string label = q.label;
    const auto* vyr = reporter.find("command/" + label);
    const auto* rg = reporter.find("rg/" + label);
    const auto* vyr1 = reporter.find("command -j1/" + label);
    const auto* rg1 = reporter.find("rg -j1/" + label);
    // A ratio needs both sides, so one missing figure drops the whole row, for example under a
    // benchmark filter.
    if (!vyr || !rg || !vyr1 || !rg1) continue;
    // Ratios are vyr divided by rg, so 120 ms against 150 ms prints 0.80 and below 1 is better for
    // vyr. Memory and line counts come from the runs with default threads.
    std::printf("%-22s %9.1f %9.1f %6.2f | %9.1f %9.1f %6.2f | %8.1f %8.1f %6.2f | %9.0f %9.0f\n", q.label, vyr->ms,
                rg->ms, vyr->ms / rg->ms, vyr1->ms, rg1->ms, vyr1->ms / rg1->ms, vyr->peak_mb, rg->peak_mb,
                vyr->peak_mb / rg->peak_mb, vyr->lines, rg->lines);
  }
  std::printf("\nin process (median ms): the search alone, and as the window runs it (120 hits)\n");
  std::printf("%-22s %12s %12s %12s\n", "query", "all threads", "one thread", "window run");
  for (const auto& q : all) {
    const std::string label = q.label;
    const auto* all_threads = reporter.find("in process/" + label);
    const auto* one = reporter.find("in process -j1/" + label);
    const auto* window = reporter.find("window run/" + label);
    if (!all_threads || !one || !window) continue;
    std::printf("%-22s %12.1f %12.1f %12.1f\n", q.label, all_threads->ms, one->ms, window->ms);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const auto corpus = vyr::bench::corpus_tree();
  // Lives until main() ends, because the benchmarks read the tree long after it is built.
  std::optional<GeneratedTree> generated;
  if (!corpus) generated.emplace();
  const fs::path tree = corpus ? *corpus : generated->path();
  std::printf("tree: %s\n", corpus ? tree.c_str() : "generated (scripts/bench --corpus for the real tree)");
  // The registered lambdas hold references to these elements and to tree, so neither may change or
  // go away before the run ends.
  const auto all = queries(corpus.has_value());
  // hardware_concurrency() may return 0 when the count is unknown.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const auto add = [](const std::string& name, auto&& fn, bool manual) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(), fn);
    // Each repetition is one single search, and the table shows the median of five.
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
    // Child processes report their own measured time. The in-process searches use wall time, since
    // CPU time of the calling thread would miss work done on other threads.
    if (manual)
      b->UseManualTime();
    else
      b->UseRealTime();
  };
  // The prefixes must match the strings print_table() looks up; a changed one silently empties its
  // rows.
  for (const auto& q : all) {
    const std::string label = q.label;
    add(
        "command/" + label, [&q, &tree](benchmark::State& s) { bm_command(s, q, tree, false); }, true);
    add(
        "rg/" + label, [&q, &tree](benchmark::State& s) { bm_rg(s, q, tree, false); }, true);
    add(
        "command -j1/" + label, [&q, &tree](benchmark::State& s) { bm_command(s, q, tree, true); }, true);
    add(
        "rg -j1/" + label, [&q, &tree](benchmark::State& s) { bm_rg(s, q, tree, true); }, true);
    add(
        "in process/" + label, [&q, &tree, cores](benchmark::State& s) { bm_in_process(s, q, tree, cores); }, false);
    add(
        "in process -j1/" + label, [&q, &tree](benchmark::State& s) { bm_in_process(s, q, tree, 1); }, false);
    add(
        "window run/" + label, [&q, &tree](benchmark::State& s) { bm_window_run(s, q, tree); }, false);
  }
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_table(reporter, all, cores);
  return 0;
}
