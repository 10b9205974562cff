// A keystroke in a 10,000-line Rust file through the window's language caches: what the UI
// thread spends before the frame can be drawn, how long until the re-parsed colours and outline
// are in, and what the background parse itself costs. The file lies in a folder of its own, the
// window's workspace; with VYR_BENCH_CORPUS naming a prepared source tree (scripts/bench
// --corpus), the keystroke is also measured with that tree listed as the workspace.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../common/rust_source.hpp"
#include "app_root/app_root.hpp"
#include "app_root/parse_job.hpp"
#include "app_root/workspace_scan.hpp"
#include "base/testing/temp_dir.hpp"
#include "syntax/ts_handles.hpp"
#include "ui/platform/headless/headless_platform.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kWindowLines = 41;  // 40 visible rows plus the extra one the render asks for

// The window's workspace: the file's own folder, or the source tree of VYR_BENCH_CORPUS.
enum Workspace : int64_t { kOneFile = 0, kCorpus = 1 };

const char* corpus_root() {
  const char* corpus = std::getenv("VYR_BENCH_CORPUS");
  return corpus != nullptr && *corpus != '\0' ? corpus : nullptr;
}

// A window with one tab on a Rust file of `items` * 10 lines, its caches filled.
struct Window {
  // The window starts at the middle item.
  explicit Window(int items, Workspace workspace = kOneFile) : first(static_cast<uint64_t>(items / 2) * 10) {
    const fs::path file = folder / "bench.rs";
    std::ofstream(file) << bench::rust_items(items);
    const fs::path root_path = workspace == kCorpus ? fs::path(corpus_root()) : folder.path();
    app.open_window({"vyr", {800, 600}}, [&](ui::Window& w, ui::App& a) {
      root = std::make_shared<AppRoot>(a, w, root_path, std::make_shared<Settings>());
      return root;
    });
    if (auto scan = scan_workspace(root_path)) {
      root->workspace = std::move(*scan);
      root->expanded_folders = expanded_folder_set(root->workspace.entries);
    }
    auto buffer = Buffer::open_path(file);
    if (!buffer) std::abort();
    root->tabs.push_back(Tab::make(file.string(), false));
    root->buffers.push_back(std::move(*buffer));
    frame();
    platform.run_until_idle(app);
    frame();
  }

  // The cache steps of one frame, in the render's order.
  void frame() {
    root->refresh_outline();
    root->ensure_fold_ranges();
    benchmark::DoNotOptimize(root->hidden_ranges());
    benchmark::DoNotOptimize(root->highlighted_rows(first, first + kWindowLines).data());
  }

  // Types a character inside an identifier of a function body near the window, or deletes it.
  void keystroke() {
    Buffer& buffer = root->active_buffer_mut();
    const uint64_t at = buffer.offset_of(first + 6, 15);
    typed ? buffer.edit(at, at + 1, "") : buffer.edit(at, at, "x");
    typed = !typed;
  }

  testing::TempDir folder;
  ui::HeadlessPlatform platform;
  ui::App app{platform};
  std::shared_ptr<AppRoot> root;
  uint64_t first;
  bool typed = false;
};

bool workspace_ready(benchmark::State& state, Workspace workspace) {
  if (workspace == kCorpus && corpus_root() == nullptr) {
    state.SkipWithError("VYR_BENCH_CORPUS names no source tree (scripts/bench --corpus)");
    return false;
  }
  return true;
}

// UI-thread time from the edit to the rows of the frame that shows it. The parse runs on the
// pool; its completion (outside the timing) brings the re-parsed tree before the next keystroke.
void BM_KeystrokeToRows(benchmark::State& state) {
  const auto workspace = static_cast<Workspace>(state.range(1));
  if (!workspace_ready(state, workspace)) return;
  Window window(static_cast<int>(state.range(0)), workspace);
  for (auto _ : state) {
    window.keystroke();
    window.frame();
    state.PauseTiming();
    window.platform.run_until_idle(window.app);
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(window.root->active_buffer().rope().len_bytes());
  state.counters["entries"] = static_cast<double>(window.root->workspace.entries.size());
}
// 400 lines parse on the UI thread; 10,000 in the background.
BENCHMARK(BM_KeystrokeToRows)
    ->ArgNames({"items", "tree"})
    ->Args({40, kOneFile})
    ->Args({1000, kOneFile})
    ->Args({1000, kCorpus})
    ->Unit(benchmark::kMicrosecond);

// From the edit until the frame shows colours and outline from the re-parsed tree: the latency
// the user sees, background parse included.
void BM_KeystrokeToReparsedRows(benchmark::State& state) {
  Window window(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    window.keystroke();
    window.frame();
    window.platform.run_until_idle(window.app);
    window.frame();
  }
}
BENCHMARK(BM_KeystrokeToReparsedRows)->Arg(40)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The background job alone after one keystroke: incremental parse through the rope, outline.
void BM_ParseJobAfterKeystroke(benchmark::State& state) {
  Window window(static_cast<int>(state.range(0)));
  window.keystroke();
  const Buffer& buffer = window.root->active_buffer();
  for (auto _ : state) {
    ParseResult result = run_parse_job({"bench.rs", buffer.version(), buffer.language(),
                                        buffer.rope(), copy_tree(buffer.tree())});
    benchmark::DoNotOptimize(result.tree.get());
  }
}
BENCHMARK(BM_ParseJobAfterKeystroke)->Arg(40)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Scrolling by one row: the text is unchanged, the window moves, the rows are recomputed.
void BM_ScrollOneRow(benchmark::State& state) {
  Window window(1000);
  const uint64_t top = window.first;
  for (auto _ : state) {
    window.first = window.first == top ? top + 1 : top;
    window.frame();
  }
}
BENCHMARK(BM_ScrollOneRow)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vyr

BENCHMARK_MAIN();
