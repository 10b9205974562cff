// The first git status of a large repository as the window meets it, next to
// `git status --porcelain=v1` on the same repository, the two run by turns in the same minute:
// - the first status refresh of a fresh process (nothing read before: no index, no trees), timed
//   inside that process and as the whole process, against git's whole process;
// - the resident memory of one process after 1, 3 and 10 refreshes: the refresh alone, and a
//   headless window on the repository refreshing its status.
// The repository is VYR_BENCH_GIT_REPO, or the benchmarks' source tree (VYR_BENCH_CORPUS)
// committed once into a repository by bench/common/corpus_repository.sh; neither set: skipped.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_root/app_root.hpp"
#include "base/process.hpp"
#include "git/status.hpp"
#include "main/launch.hpp"
#include "main/open_request.hpp"
#include "ui/platform/headless/headless_platform.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kOneStatus = "--one-status";
constexpr std::string_view kRefreshes = "--refreshes";
constexpr std::string_view kWindowRefreshes = "--window-refreshes";
constexpr int kRounds = 9;
constexpr std::array<int, 3> kMemoryAfter = {1, 3, 10};

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long resident_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  const size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// --- In the child processes -----------------------------------------------------------------

// One refresh, timed; prints the milliseconds and the number of paths it found.
int one_status(const fs::path& repo) {
  const auto start = Clock::now();
  vyr::RepositorySummary summary = vyr::read_repository_summary(repo);
  const double ms = ms_since(start);
  if (!summary.status) return 1;
  std::printf("%.3f %zu\n", ms, summary.status->files.size());
  return 0;
}

void print_resident(int refresh) {
  if (std::ranges::find(kMemoryAfter, refresh) != kMemoryAfter.end()) std::printf("%d %ld\n", refresh, resident_kb());
}

// The refresh alone, over and over; prints the resident kilobytes after each of kMemoryAfter.
int refreshes(const fs::path& repo) {
  for (int refresh = 1; refresh <= kMemoryAfter.back(); ++refresh) {
    if (!vyr::read_repository_summary(repo).status) return 1;
    print_resident(refresh);
  }
  return 0;
}

// A window on the repository, as the desktop opens it: the listing, then the status; each later
// refresh as a change in the work tree asks for one.
int window_refreshes(const fs::path& repo) {
  vyr::ui::HeadlessPlatform platform;
  vyr::ui::App app{platform};
  vyr::OpenRequest request{.line = {}, .root = repo, .file = std::nullopt, .diff = {}};
  auto root = vyr::open_workspace_window(app, std::make_shared<vyr::Settings>(), request);
  platform.run_until_idle(app);
  for (int refresh = 1; refresh <= kMemoryAfter.back(); ++refresh) {
    if (refresh > 1) {
      root->refresh_git_status();
      platform.run_until_idle(app);
    }
    if (!root->git_status) return 1;
    print_resident(refresh);
  }
  return 0;
}

// --- In the benchmark's own process ---------------------------------------------------------

std::optional<fs::path> bench_repository() {
  if (const char* given = std::getenv("VYR_BENCH_GIT_REPO"); given != nullptr && *given != '\0') return given;
  const char* tree = std::getenv("VYR_BENCH_CORPUS");
  if (tree == nullptr || *tree == '\0' || !fs::is_directory(tree)) return std::nullopt;
  auto made = vyr::run_to_completion({VYR_CORPUS_REPOSITORY, tree});
  if (!made || !made->status.success()) return std::nullopt;
  std::string path = made->stdout_text;
  while (!path.empty() && path.back() == '\n') path.pop_back();
  return path;
}

struct Round {
  double vyr_call_ms = 0;
  double vyr_process_ms = 0;
  double git_process_ms = 0;
};

std::optional<double> run_git_status(const fs::path& repo, size_t& lines) {
  const auto start = Clock::now();
  auto run = vyr::run_to_completion({"git", "status", "--porcelain=v1"}, repo);
  const double process_ms = ms_since(start);
  if (!run || !run->status.success()) return std::nullopt;
  lines = static_cast<size_t>(std::ranges::count(run->stdout_text, '\n'));
  return process_ms;
}

std::optional<std::pair<double, double>> run_first_status(const std::string& self, const fs::path& repo,
                                                          size_t& paths) {
  const auto start = Clock::now();
  auto run = vyr::run_to_completion({self, std::string(kOneStatus), repo.string()});
  const double process_ms = ms_since(start);
  if (!run || !run->status.success()) return std::nullopt;
  char* end = nullptr;
  const double call_ms = std::strtod(run->stdout_text.c_str(), &end);
  paths = std::strtoul(end, nullptr, 10);
  return std::pair{call_ms, process_ms};
}

// Resident kilobytes after each of kMemoryAfter refreshes, from a child run in `mode`.
std::vector<long> memory_after_refreshes(const std::string& self, std::string_view mode, const fs::path& repo) {
  auto run = vyr::run_to_completion({self, std::string(mode), repo.string()});
  std::vector<long> kb;
  if (!run || !run->status.success()) return kb;
  const char* at = run->stdout_text.c_str();
  char* end = nullptr;
  while (std::strtol(at, &end, 10) != 0 && end != at) {
    at = end;
    kb.push_back(std::strtol(at, &end, 10));
    at = end;
  }
  return kb;
}

int compare(const fs::path& repo) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::printf("repository: %s\nload before: %s\n", repo.c_str(), load_average().c_str());
  std::vector<Round> rounds;
  std::vector<double> ratios;
  size_t vyr_paths = 0;
  size_t git_lines = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Each goes first in every other round, so that neither always finds the other's pages.
    Round r;
    std::optional<double> git_ms;
    std::optional<std::pair<double, double>> vyr_ms;
    if (round % 2 == 0) git_ms = run_git_status(repo, git_lines);
    vyr_ms = run_first_status(self, repo, vyr_paths);
    if (round % 2 == 1) git_ms = run_git_status(repo, git_lines);
    if (!git_ms || !vyr_ms) {
      std::fprintf(stderr, "bench: a status failed\n");
      return 1;
    }
    r = {.vyr_call_ms = vyr_ms->first, .vyr_process_ms = vyr_ms->second, .git_process_ms = *git_ms};
    std::printf("round %d: vyr first refresh %7.1f ms (process %7.1f ms), git status %7.1f ms\n", round + 1,
                r.vyr_call_ms, r.vyr_process_ms, r.git_process_ms);
    ratios.push_back(r.vyr_call_ms / r.git_process_ms);
    rounds.push_back(r);
  }
  auto column = [&](double Round::*field) {
    std::vector<double> values;
    for (const Round& r : rounds) values.push_back(r.*field);
    return median(values);
  };
  std::printf("paths: vyr %zu, git %zu lines\n", vyr_paths, git_lines);
  std::printf("\nmedian of %d rounds                         %10s %10s %7s\n", kRounds, "vyr", "git", "ratio");
  std::printf("first refresh (in its process) vs git status  %10.1f %10.1f %7.2f  (median of round ratios %.2f)\n",
              column(&Round::vyr_call_ms), column(&Round::git_process_ms),
              column(&Round::vyr_call_ms) / column(&Round::git_process_ms), median(ratios));
  std::printf("first refresh's whole process vs git status   %10.1f %10.1f %7.2f\n", column(&Round::vyr_process_ms),
              column(&Round::git_process_ms), column(&Round::vyr_process_ms) / column(&Round::git_process_ms));
  std::printf("load after: %s\n\nresident MB after refreshes %8s %8s %8s\n", load_average().c_str(), "1", "3", "10");
  for (auto [label, mode] : {std::pair{"refresh alone", kRefreshes}, std::pair{"window", kWindowRefreshes}}) {
    const std::vector<long> kb = memory_after_refreshes(self, mode, repo);
    if (kb.size() != kMemoryAfter.size()) {
      std::printf("%-27s failed\n", label);
      continue;
    }
    std::printf("%-27s %8.1f %8.1f %8.1f\n", label, kb[0] / 1024.0, kb[1] / 1024.0, kb[2] / 1024.0);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && argv[1] == kOneStatus) return one_status(argv[2]);
  if (argc == 3 && argv[1] == kRefreshes) return refreshes(argv[2]);
  if (argc == 3 && argv[1] == kWindowRefreshes) return window_refreshes(argv[2]);
  // Other arguments are the ones scripts/bench passes to every program.
  auto repo = bench_repository();
  if (!repo) {
    std::printf("git_first_status: VYR_BENCH_GIT_REPO and VYR_BENCH_CORPUS unset or unusable: skipped\n");
    return 0;
  }
  return compare(*repo);
}
