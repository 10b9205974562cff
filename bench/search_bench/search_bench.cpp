// Project search over a generated source tree, next to ripgrep on the same tree in the same run.
// The workspace walker is not in this build yet: files are enumerated by a plain recursive walk
// that skips what the tree's .gitignore names, fed to the search through its SearchSources.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <random>

#include "base/testing/temp_dir.hpp"
#include "base/unique_fd.hpp"
#include "search/search.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using vyr::search::WalkEntry;
using vyr::search::WalkKind;
using vyr::search::WalkStep;
using vyr::search::WalkVisitor;

constexpr std::size_t kFiles = 3000;
constexpr std::size_t kIgnoredFiles = 300;
constexpr std::string_view kIgnoredFolder = "target";
constexpr std::string_view kIgnoredExtension = ".log";
constexpr std::string_view kRareWord = "kVyrRareNeedle";

constexpr std::array<std::string_view, 20> kWords = {
    "widget", "buffer", "render", "parser", "config", "window", "editor", "layout", "theme", "event",
    "network", "handler", "request", "response", "value", "index", "result", "state", "cursor", "range"};

std::string join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const auto part : parts) out += part;
  return out;
}

class SourceWriter {
 public:
  explicit SourceWriter(unsigned seed) : rng_(seed) {}

  // About `bytes` of code-like lines, with the rare word on one line when asked.
  std::string file(std::size_t bytes, bool with_rare) {
    std::string text;
    text.reserve(bytes + 128);
    auto rare_at = with_rare ? rng_() % bytes : std::string::npos;
    while (text.size() < bytes) {
      if (text.size() >= rare_at) {
        text += join({"    let marker = ", kRareWord, "; // keep\n"});
        rare_at = std::string::npos;
      }
      text += line();
    }
    return text;
  }

 private:
  std::string_view word() { return kWords[rng_() % kWords.size()]; }
  std::string number() { return std::to_string(rng_() % 1000); }

  std::string line() {
    switch (rng_() % 8) {
      case 0:
        return join({"fn ", word(), "_", word(), "(&mut self, ", word(), ": ", number(), ") -> Result<(), Error> {\n"});
      case 1:
        return join({"        if self.", word(), ".is_", word(), "() { return ", word(), "_", number(), "; }\n"});
      case 2:
        return join(
            {"    // The ", word(), " keeps the ", word(), " of each ", word(), " until the ", word(), " ends.\n"});
      case 3:
        return join({"        ", word(), "_handler(&", word(), ", ", word(), ".", word(), "(", number(), "));\n"});
      case 4: return "    }\n";
      default:
        return join({"        let ", word(), "_", number(), " = ", word(), ".", word(), "(", word(), "_", number(),
                     ", ", number(), ");\n"});
    }
  }

  std::mt19937 rng_;
};

struct Tree {
  Tree();
  vyr::testing::TempDir dir;
  std::size_t bytes = 0;
};

Tree::Tree() {
  SourceWriter writer(11);
  std::mt19937 rng(5);
  fs::create_directories(dir / ".git");  // so that ripgrep applies the .gitignore
  dir.write(".gitignore", join({"/", kIgnoredFolder, "/\n*", kIgnoredExtension, "\n"}));
  const auto size = [&] { return 8'000 + rng() % 50'000; };
  for (std::size_t i = 0; i < kFiles; ++i) {
    const auto name = join({"crates/", kWords[i % 7], "_", std::to_string(i % 40), "/src/", kWords[i % 13], "/",
                            kWords[rng() % kWords.size()], "_", std::to_string(i), ".rs"});
    const auto text = writer.file(size(), i % 300 == 17);
    bytes += text.size();
    dir.write(name, text);
  }
  // Build output and logs: in the tree, never searched.
  for (std::size_t i = 0; i < kIgnoredFiles; ++i) {
    const auto name = i % 2 ? join({kIgnoredFolder, "/debug/out_", std::to_string(i), ".rs"})
                            : join({"logs/run_", std::to_string(i), kIgnoredExtension});
    const auto text = writer.file(size(), i % 10 == 0);
    bytes += text.size();
    dir.write(name, text);
  }
}

const Tree& tree() {
  static const Tree value;
  return value;
}

bool ignored(const fs::path& path, bool folder) {
  return folder ? path.filename() == kIgnoredFolder : path.extension() == kIgnoredExtension;
}

// Unsorted, links not followed, ignored entries left out.
void plain_walk(const fs::path& folder, const WalkVisitor& visit, bool& quit) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end && !quit; it.increment(ec)) {
    // The entry's type comes from the folder listing, so no stat call is made per entry.
    const bool link = it->is_symlink(ec);
    const bool is_folder = !link && it->is_directory(ec);
    if (ignored(it->path(), is_folder)) continue;
    const auto kind = is_folder                         ? WalkKind::Folder
                      : !link && it->is_regular_file(ec) ? WalkKind::RegularFile
                                                         : WalkKind::Other;
    const auto step = visit(WalkEntry{it->path(), kind});
    if (step == WalkStep::Quit) quit = true;
    if (step == WalkStep::Continue && is_folder) plain_walk(it->path(), visit, quit);
  }
  if (ec) visit(std::unexpected(ec.message()));
}

vyr::search::SearchSources plain_sources() {
  return {
      [](const fs::path& root, const WalkVisitor& visit) {
        bool quit = false;
        plain_walk(root, visit, quit);
      },
      [](std::span<const std::string> globs) -> std::expected<vyr::search::PathMatcher, std::string> {
        if (!globs.empty()) return std::unexpected("this benchmark builds no glob sets");
        return [](std::string_view) { return false; };
      },
  };
}

struct Query {
  const char* label;
  const char* text;
  bool regex;
};

constexpr std::array<Query, 3> kQueries = {{
    {"rare literal", kRareWord.data(), false},
    {"common word", "return", false},
    {"regex", "\\w+_handler\\(&\\w+", true},
}};

void label(benchmark::State& state, const Query& query, std::uint64_t lines) {
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["MB"] = static_cast<double>(tree().bytes) / 1e6;
  state.SetLabel(query.label);
}

// Every matching line, no hit limit: the same work ripgrep does below.
void BM_Search(benchmark::State& state) {
  const auto& query = kQueries[static_cast<std::size_t>(state.range(0))];
  const auto sources = plain_sources();
  std::uint64_t lines = 0;
  for (auto _ : state) {
    vyr::search::SearchRequest request{std::nullopt, tree().dir.path(), query.text, {}, {}, {.regex = query.regex}};
    const auto outcome = vyr::search::spawn_search(std::move(request), sources);
    if (outcome.last_error) state.SkipWithError(outcome.last_error->c_str());
    lines = outcome.matching_lines;
  }
  label(state, query, lines);
}

// Runs rg on the tree and counts its output lines (one per matching line).
std::optional<std::uint64_t> run_rg(const Query& query, bool one_worker) {
  std::array<int, 2> pipe_fds{};
  if (::pipe2(pipe_fds.data(), O_CLOEXEC) != 0) return std::nullopt;
  vyr::UniqueFd read_end(pipe_fds[0]);
  vyr::UniqueFd write_end(pipe_fds[1]);
  vyr::UniqueFd null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  std::vector<std::string> args = {"rg", "-n", "--hidden", "--no-follow"};
  if (one_worker) args.emplace_back("-j1");
  if (!query.regex) args.emplace_back("-F");
  args.insert(args.end(), {"--", query.text, tree().dir.path().string()});
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, null.get(), 2);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "rg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  write_end = vyr::UniqueFd();
  std::uint64_t lines = 0;
  std::array<char, 1 << 16> buffer{};
  for (;;) {
    const auto n = ::read(read_end.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    lines += static_cast<std::uint64_t>(std::count(buffer.begin(), buffer.begin() + n, '\n'));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return lines;
}

void rg_benchmark(benchmark::State& state, bool one_worker) {
  const auto& query = kQueries[static_cast<std::size_t>(state.range(0))];
  tree();
  std::uint64_t lines = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto counted = run_rg(query, one_worker);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!counted) {
      state.SkipWithError("rg could not be started");
      break;
    }
    lines = *counted;
  }
  label(state, query, lines);
}

// `rg -j1 -n --hidden --no-follow`: one worker, like the search.
void BM_RgOneWorker(benchmark::State& state) { rg_benchmark(state, true); }

// rg with its default worker count.
void BM_Rg(benchmark::State& state) { rg_benchmark(state, false); }

}  // namespace

BENCHMARK(BM_Search)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RgOneWorker)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rg)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
