// One frame of the real app window (1200x800, full layout, light theme) on a Rust file of 100,
// 10,000 and 1,000,000 lines scrolled to its middle: render, layout, prepaint and paint into a
// Scene, highlighting included. Only the visible rows are touched, so the three should cost the
// same. Then a one-row scroll per frame, the highlighting of a one-row scroll against a full
// re-highlight of the same view, and a keystroke to the finished Scene on a 100,000-line file, on
// one of 3,200,000 lines (about 100 MB) and on a 1 MB JavaScript file of one line, soft-wrapped.
//
// Then the same keystroke on a 100,000-line Python file with no server, with pyright running,
// and with a stand-in server that stops reading once it has answered "initialize" (its pipe
// fills with the file's text) or never reads at all; and the time from the hover key to the
// hover card's text with pyright on that file; and the peak memory while a hostile server floods
// the window with diagnostics or a huge hover answer.
//
// The file lies in a folder of its own, the window's workspace. With VYR_BENCH_CORPUS naming a
// prepared source tree (scripts/bench --corpus), the frame, the keystroke and an explorer scroll
// are also measured with that tree as the workspace, listed and with every folder open, the
// same file opened from outside it: the explorer should cost its visible rows, not the tree.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "../common/thread_cpu.hpp"
#include "app_root/app_root.hpp"
#include "lsp/client.hpp"
#include "main/bundled_fonts.hpp"
#include "main/key_bindings.hpp"
#include "main/launch.hpp"
#include "main/open_request.hpp"
#include "search/search_state.hpp"
#include "ui/platform/headless/headless_platform.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

std::string rust_source(int64_t lines) {
  std::string text;
  for (int64_t i = 0; i < lines; ++i) {
    switch (i % 5) {
      case 0:
        text += "fn step_" + std::to_string(i) + "(count: u32) -> u32 {";
        break;
      case 1:
        text += "    // doubles the count and adds the line number";
        break;
      case 2:
        text += "    let label = \"n\"; let factor = 0x2f + count.pow(2);";
        break;
      case 3:
        text += "    count * 2 + " + std::to_string(i) + " // tail";
        break;
      default:
        text += "}";
        break;
    }
    text += '\n';
  }
  return text;
}

// The window's workspace: the file's own folder, or the source tree of VYR_BENCH_CORPUS.
enum Workspace : int64_t { kOneFile = 0, kCorpus = 1 };

std::optional<fs::path> corpus_root() {
  const char* corpus = std::getenv("VYR_BENCH_CORPUS");
  if (corpus == nullptr || *corpus == '\0') return std::nullopt;
  return fs::path(corpus);
}

// Minified code: one line of `bytes` bytes, spaces only where the language needs them.
std::string minified_javascript(size_t bytes) {
  std::string text;
  for (int64_t i = 0; text.size() < bytes; ++i) {
    std::string n = std::to_string(i);
    text += "function f" + n + "(a,b){return a.k" + n + "+b*0x" + n + "||\"s" + n + "\"}var v" + n + "=f" + n + "(" +
            n + ",[1,2]);";
  }
  text.resize(bytes);
  return text;
}

// A window of the real app (default settings: soft wrap on) on one file, in a fresh folder of its own.
struct AppFixture {
  // main.rs of `lines` lines, scrolled to its middle.
  explicit AppFixture(int64_t lines, Workspace workspace = kOneFile)
      : AppFixture("main.rs", rust_source(lines), workspace) {
    root->center_on_line(static_cast<uint64_t>(lines / 2));
    draw();
  }
  AppFixture(const std::string& name, const std::string& text, Workspace workspace = kOneFile) {
    dir = fs::temp_directory_path() /
          ("vyr-render-bench-" + std::to_string(::getpid()) + "-" + name + "-" + std::to_string(text.size()));
    fs::create_directories(dir / "project");
    // A home of its own, which is no workspace: the home folder is never scanned.
    setenv("HOME", (dir / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    std::ofstream(dir / "project" / name) << text;
    (void)register_bundled_fonts(app.text_system());
    Settings settings;
    settings.window.width = 1200;
    settings.window.height = 800;
    OpenRequest request = first_open_request({.path = fs::path(name), .line = {}, .diff = {}}, dir / "project");
    if (workspace == kCorpus) request.root = *corpus_root();
    root = open_workspace_window(app, std::make_shared<Settings>(settings), request);
    root->view_mode = ViewMode::Full;
    platform.run_until_idle(app);  // the workspace is listed
    draw();
  }
  ~AppFixture() {
    root.reset();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  void draw() {
    root->redraw();
    root->window()->draw();
  }

  fs::path dir;
  ui::HeadlessPlatform platform;
  ui::App app{platform};
  std::shared_ptr<AppRoot> root;
};

// Skips a workspace-tree run when no tree was named; says what the workspace held otherwise.
bool workspace_ready(benchmark::State& state, Workspace workspace) {
  if (workspace == kCorpus && !corpus_root()) {
    state.SkipWithError("VYR_BENCH_CORPUS names no source tree (scripts/bench --corpus)");
    return false;
  }
  return true;
}

void count_workspace(benchmark::State& state, const AppRoot& root) {
  state.counters["entries"] = static_cast<double>(root.workspace.entries.size());
  state.counters["explorer_rows"] = static_cast<double>(root.explorer_rows.size());
}

void BM_FrameScrolledToMiddle(benchmark::State& state) {
  const auto workspace = static_cast<Workspace>(state.range(1));
  if (!workspace_ready(state, workspace)) return;
  AppFixture fixture(state.range(0), workspace);
  for (auto _ : state) fixture.draw();
  state.counters["rows"] = static_cast<double>(fixture.root->visible_rows);
  count_workspace(state, *fixture.root);
}
BENCHMARK(BM_FrameScrolledToMiddle)
    ->ArgNames({"lines", "tree"})
    ->Args({100, kOneFile})
    ->Args({10'000, kOneFile})
    ->Args({1'000'000, kOneFile})
    ->Args({10'000, kCorpus})
    ->Unit(benchmark::kMicrosecond);

// The explorer scrolled by one wheel step per frame, down and back, through the middle of the
// workspace tree.
void BM_FrameScrollingExplorer(benchmark::State& state) {
  const auto workspace = static_cast<Workspace>(state.range(0));
  if (!workspace_ready(state, workspace)) return;
  AppFixture fixture(10'000, workspace);
  ui::ScrollHandle& tree = fixture.root->explorer_scroll;
  const float middle = -tree.max_offset().y / 2;
  float step = 60;
  for (auto _ : state) {
    tree.set_offset({0, middle + step});
    step = -step;
    fixture.draw();
  }
  count_workspace(state, *fixture.root);
}
BENCHMARK(BM_FrameScrollingExplorer)->ArgNames({"tree"})->Arg(kOneFile)->Arg(kCorpus)->Unit(benchmark::kMicrosecond);

void BM_FrameScrollingOneRow(benchmark::State& state) {
  AppFixture fixture(state.range(0));
  float step = 18;
  for (auto _ : state) {
    fixture.root->scroll_y += step;
    step = -step;
    fixture.root->clamp_scroll();
    fixture.draw();
  }
}
BENCHMARK(BM_FrameScrollingOneRow)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// A frame with a long overlay list open, its selected row in the middle: the project search
// with 10,000 hits in 500 files, and the symbol finder on the 20,000 functions of a
// 100,000-line file. The lists should cost the rows they show.
void BM_FrameWithSearchHits(benchmark::State& state) {
  AppFixture fixture(100);
  AppRoot& root = *fixture.root;
  root.show_search();
  root.search_query = "count";  // shown as typed; no run starts
  const auto hits = static_cast<size_t>(state.range(0));
  std::vector<search::SearchHit> found;
  for (size_t i = 0; i < hits; ++i)
    found.push_back({.path = "src/module_" + std::to_string(i / 20) + ".rs",
                     .line_number = i % 20 * 5 + 3,
                     .text = "    count * 2 + " + std::to_string(i) + " // tail",
                     .ranges = {{4, 9}}});
  root.search_hits.assign(std::move(found));
  root.search_state.status = search::SearchStatus::Done;
  root.search_line_count = hits;
  root.search_file_count = hits / 20;
  std::get<ProjectSearchOverlay>(root.overlay).row = hits / 2;
  fixture.draw();  // the selected row is brought into view from this frame's layout
  for (auto _ : state) fixture.draw();
  state.counters["hits"] = static_cast<double>(root.search_hits.size());
}
BENCHMARK(BM_FrameWithSearchHits)->Arg(100)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void BM_FrameWithSymbolFinder(benchmark::State& state) {
  AppFixture fixture(state.range(0));
  AppRoot& root = *fixture.root;
  root.show_symbol_finder();
  const size_t symbols = root.outline_cache.symbols.size();
  std::get<SymbolFinderOverlay>(root.overlay).row = symbols / 2;
  fixture.draw();
  for (auto _ : state) fixture.draw();
  state.counters["symbols"] = static_cast<double>(symbols);
  if (symbols == 0) state.SkipWithError("the file has no outline");
}
BENCHMARK(BM_FrameWithSymbolFinder)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The highlight step alone: one row scrolled keeps the other rows' colours and colours one more
// line from the syntax tree.
void BM_HighlightOneRowScroll(benchmark::State& state) {
  AppFixture fixture(10'000);
  AppRoot& root = *fixture.root;
  float step = 18;
  for (auto _ : state) {
    root.scroll_y += step;
    step = -step;
    root.clamp_scroll();
    root.refresh_visible_highlights();
  }
}
BENCHMARK(BM_HighlightOneRowScroll)->Unit(benchmark::kMicrosecond);

// The same view coloured from scratch every time, for comparison.
void BM_HighlightWholeView(benchmark::State& state) {
  AppFixture fixture(10'000);
  AppRoot& root = *fixture.root;
  for (auto _ : state) {
    root.highlight_cache = HighlightCache{};
    root.refresh_visible_highlights();
  }
}
BENCHMARK(BM_HighlightWholeView)->Unit(benchmark::kMicrosecond);

// One keystroke to the finished frame: the key-down and its text through the input handler, the
// edit with its outline refresh, then the render (caches, visible rows coloured from the edited
// tree), layout, prepaint and paint into the Scene; nothing is rasterised. Typing and deleting
// alternate so the text keeps its size. Between keystrokes, untimed, the background parse of
// the edit finishes and is applied, as it does while the user types. Besides the wall time, the
// median CPU time of the UI thread.
void measure_keystrokes(benchmark::State& state, AppFixture& fixture) {
  ui::Window& window = *fixture.root->window();
  const uint64_t version = fixture.root->active_buffer().version();
  std::vector<double> times;
  std::vector<double> cpu_times;
  bool typing = true;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const double cpu_start = bench::thread_cpu_ms();
    ui::simulate_keystrokes(window, typing ? "x" : "backspace");
    window.draw();
    cpu_times.push_back(bench::thread_cpu_ms() - cpu_start);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    times.push_back(took.count() * 1e3);
    typing = !typing;
    fixture.platform.run_until_idle(fixture.app);
  }
  if (fixture.root->active_buffer().version() == version) state.SkipWithError("the keystrokes edited nothing");
  std::ranges::sort(times);
  state.counters["median_ms"] = times.empty() ? 0 : times[times.size() / 2];
  state.counters["p95_ms"] = times.empty() ? 0 : times[times.size() * 95 / 100];
  std::ranges::sort(cpu_times);
  state.counters["cpu_median_ms"] = cpu_times.empty() ? 0 : cpu_times[cpu_times.size() / 2];
}

void BM_KeystrokeToScene(benchmark::State& state) {
  const auto workspace = static_cast<Workspace>(state.range(1));
  if (!workspace_ready(state, workspace)) return;
  AppFixture fixture(state.range(0), workspace);
  measure_keystrokes(state, fixture);
  count_workspace(state, *fixture.root);
}
BENCHMARK(BM_KeystrokeToScene)
    ->ArgNames({"lines", "tree"})
    ->Args({100'000, kOneFile})
    ->Args({100'000, kCorpus})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Each keystroke waits, untimed, for the re-parse of the whole 100 MB text: a fixed count keeps the run short.
BENCHMARK(BM_KeystrokeToScene)
    ->ArgNames({"lines", "tree"})
    ->Args({3'200'000, kOneFile})
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Typing at the start of a 1 MB line moves every char after it: every wrapped row below changes.
void BM_KeystrokeOnOneLongLine(benchmark::State& state) {
  AppFixture fixture("bundle.min.js", minified_javascript(static_cast<size_t>(state.range(0))));
  if (!fixture.root->settings->editor.soft_wrap) state.SkipWithError("soft wrap is off");
  measure_keystrokes(state, fixture);
}
// 50 MB is past the size that gets a syntax tree: that line is coloured lexically.
BENCHMARK(BM_KeystrokeOnOneLongLine)
    ->Arg(1'000'000)
    ->Arg(50'000'000)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

std::string python_source(int64_t lines) {
  std::string text = "import math\n\n";
  for (int64_t i = 0; static_cast<int64_t>(std::count(text.begin(), text.end(), '\n')) < lines; ++i) {
    std::string n = std::to_string(i);
    text += "def step_" + n + "(count: int) -> int:\n    # doubles the count\n    factor = math.floor(count * 2.5)\n" +
            "    return factor + " + n + "\n\n";
  }
  return text;
}

// Runs the app until `done` holds or `limit` passed; false on the limit.
template <typename Done>
bool run_until(AppFixture& fixture, Done done, std::chrono::seconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    fixture.platform.run_until_idle(fixture.app);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// What serves Python in a run.
enum PythonServer : int64_t { kNoServer = 0, kPyright = 1, kStopsReading = 2, kNeverReads = 3 };

// PATH with the pinned language servers first (scripts/setup tests/lsp installs them), with the
// stand-in as pyright's program, or without any.
struct ServersOnPath {
  explicit ServersOnPath(PythonServer server) {
    std::string path = "/usr/local/bin:/usr/bin:/bin";
    if (server == kPyright) path = std::string(VYR_LSP_SERVERS) + ":" + path;
    if (server == kStopsReading || server == kNeverReads) {
      fs::create_directories(stand_in_dir);
      fs::create_symlink(VYR_LSP_STAND_IN, stand_in_dir / "pyright-langserver");
      path = stand_in_dir.native() + ":" + path;
      setenv("VYR_STAND_IN_MODE", server == kStopsReading ? "stop-reading" : "never-read", 1);
    }
    setenv("PATH", path.c_str(), 1);
  }
  ~ServersOnPath() {
    std::error_code ignored;
    fs::remove_all(stand_in_dir, ignored);
  }
  fs::path stand_in_dir = fs::temp_directory_path() / ("vyr-render-bench-server-" + std::to_string(::getpid()));
};

constexpr int64_t kPythonLines = 100'000;

// A window on the Python file with its server started: pyright done with its first look at the
// file, the stand-in that stops reading stuck on the file's text.
struct PythonFixture {
  explicit PythonFixture(PythonServer server) : servers(server), fixture("main.py", python_source(kPythonLines)) {
    fixture.root->center_on_line(kPythonLines / 2);
    fixture.draw();
    AppRoot& root = *fixture.root;
    if (server == kPyright) {
      ready = run_until(
          fixture, [&] { return root.diagnostics.document_count() > 0; }, std::chrono::seconds(300));
    } else if (server == kStopsReading) {
      ready = run_until(
          fixture,
          [&] {
            return root.lsp_clients.contains("pyright") && root.lsp_clients.at("pyright")->waiting_messages() == 0;
          },
          std::chrono::seconds(60));
    }
  }
  ServersOnPath servers;
  AppFixture fixture;
  bool ready = true;
};

void BM_KeystrokeWithLanguageServer(benchmark::State& state) {
  const auto server = static_cast<PythonServer>(state.range(0));
  PythonFixture python(server);
  if (!python.ready) return state.SkipWithError("the server did not get going (scripts/setup tests/lsp)");
  measure_keystrokes(state, python.fixture);
  auto statuses = python.fixture.root->server_statuses;
  state.counters["server_running"] = statuses.contains("pyright") && statuses["pyright"] == ServerStatus::Running;
}
// server: 0 none, 1 pyright, 2 a stand-in that stops reading after "initialize", 3 one that never reads.
BENCHMARK(BM_KeystrokeWithLanguageServer)
    ->ArgNames({"server"})
    ->DenseRange(kNoServer, kNeverReads)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The hover key to the card's text: the request, pyright's answer, the frame that shows it.
void BM_HoverToCardText(benchmark::State& state) {
  PythonFixture python(kPyright);
  if (!python.ready) return state.SkipWithError("pyright published nothing within 300 s (scripts/setup tests/lsp)");
  if (!install_key_bindings(python.fixture.app.keymap())) return state.SkipWithError("no key bindings");
  AppRoot& root = *python.fixture.root;
  ui::Window& window = *root.window();
  std::vector<double> times;
  for (auto _ : state) {
    root.move_cursor_to(kPythonLines / 2 + 3, 16, false);  // on a call of math.floor
    auto start = std::chrono::steady_clock::now();
    ui::simulate_keystrokes(window, "ctrl-l");
    bool answered = run_until(
        python.fixture, [&] { return !root.lsp_panel.hover_loading; }, std::chrono::seconds(60));
    window.draw();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!answered) return state.SkipWithError("no hover answer within 60 s");
    state.SetIterationTime(took.count());
    times.push_back(took.count() * 1e3);
    ui::simulate_keystrokes(window, "escape");
  }
  if (root.lsp_panel.hover_source != "pyright") state.SkipWithError(root.lsp_panel.hover_text.c_str());
  std::ranges::sort(times);
  state.counters["median_ms"] = times.empty() ? 0 : times[times.size() / 2];
}
BENCHMARK(BM_HoverToCardText)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// The process's resident memory in MiB: its peak (VmHWM) or now (VmRSS).
double resident_mib(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::stod(line.substr(field.size() + 1)) / 1024;
  }
  return 0;
}

// What a hostile server sends: diagnostics for a new file in each of 100,000 messages, or a
// 50 MB hover answer. The peak is the process's, counted from this benchmark's start.
enum HostileServer : int64_t { kDiagnosticsFlood = 0, kHugeHover = 1 };

void BM_HostileServerPeakMemory(benchmark::State& state) {
  const auto kind = static_cast<HostileServer>(state.range(0));
  const fs::path bin = fs::temp_directory_path() / ("vyr-render-bench-hostile-" + std::to_string(::getpid()));
  fs::create_directories(bin);
  fs::create_symlink(VYR_LSP_STAND_IN, bin / "rust-analyzer");
  setenv("PATH", (bin.native() + ":/usr/local/bin:/usr/bin:/bin").c_str(), 1);
  setenv("VYR_STAND_IN_MODE", kind == kDiagnosticsFlood ? "flood" : "long-hover", 1);
  setenv("VYR_STAND_IN_COUNT", "100000", 1);
  setenv("VYR_STAND_IN_BYTES", "50000000", 1);
  // Resets the peak to what is resident now.
  std::ofstream("/proc/self/clear_refs") << "5";
  const double start = resident_mib("VmRSS:");
  for (auto _ : state) {
    AppFixture fixture("main.rs", "fn main() {}\n");
    AppRoot& root = *fixture.root;
    const std::string uri = root.document_uri(root.active_index);
    bool done = false;
    if (kind == kDiagnosticsFlood) {
      const std::string last = uri.substr(0, uri.rfind('/') + 1) + "flood-99999.rs";
      done = run_until(
          fixture, [&] { return root.diagnostics.find(last) != nullptr; }, std::chrono::seconds(300));
      state.counters["kept_documents"] = static_cast<double>(root.diagnostics.document_count());
    } else {
      root.request_hover();
      done = run_until(
          fixture, [&] { return !root.lsp_panel.hover_loading; }, std::chrono::seconds(300));
      fixture.draw();
      state.counters["kept_hover_kib"] = static_cast<double>(root.lsp_panel.hover_text.size()) / 1024;
    }
    if (!done) state.SkipWithError("the stand-in's messages did not all arrive within 300 s");
  }
  state.counters["start_mib"] = start;
  state.counters["peak_mib"] = resident_mib("VmHWM:");
  for (const char* name : {"VYR_STAND_IN_MODE", "VYR_STAND_IN_COUNT", "VYR_STAND_IN_BYTES"}) unsetenv(name);
  std::error_code ignored;
  fs::remove_all(bin, ignored);
}
// 0: diagnostics for 100,000 files, 1: a 50 MB hover.
BENCHMARK(BM_HostileServerPeakMemory)
    ->ArgNames({"server"})
    ->DenseRange(kDiagnosticsFlood, kHugeHover)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Opening it: reading, the first frames, removing the folder.
void BM_OpenOneLongLine(benchmark::State& state) {
  std::string text = minified_javascript(static_cast<size_t>(state.range(0)));
  for (auto _ : state) AppFixture fixture("bundle.min.js", text);
}
BENCHMARK(BM_OpenOneLongLine)->Arg(1'000'000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vyr

BENCHMARK_MAIN();
