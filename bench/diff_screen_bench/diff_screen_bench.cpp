// The git diff screen of the real app window (1200x800, light theme) on a commit that changes
// 2,000 files (and, for comparison, one that changes 20), each of 200 lines with every fourth
// line edited, so every file's diff is long (one hunk of about 250 rows). Measured: the time from a history step onto
// that commit, or from a load against a base revision (what `--diff` does at start-up), to the drawn frame; and the
// frame time while the diff body is wheel-scrolled, while the file list is scrolled, and while
// Down steps from file to file. Only the rows in view are built, so a frame should cost the same
// on both commits.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "../common/child_process.hpp"
#include "app_root/app_root.hpp"
#include "main/bundled_fonts.hpp"
#include "main/launch.hpp"
#include "main/open_request.hpp"
#include "ui/platform/headless/headless_platform.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

constexpr int kLinesPerFile = 200;

std::string file_text(int file, bool edited) {
  std::string text;
  for (int line = 0; line < kLinesPerFile; ++line) {
    const bool changed = edited && line % 4 == 1;
    text += (changed ? "    let edited_value_" : "    let value_") + std::to_string(file) + "_" + std::to_string(line) +
            " = compute(" + std::to_string(line) + ", \"label\");\n";
  }
  return text;
}

void write_tree(const fs::path& repo, int files, bool edited) {
  for (int i = 0; i < files; ++i) {
    fs::path path = repo / ("src/module_" + std::to_string(i / 100)) / ("file_" + std::to_string(i) + ".rs");
    fs::create_directories(path.parent_path());
    std::ofstream(path) << file_text(i, edited);
  }
}

void git(const fs::path& repo, std::vector<std::string> args) {
  args.insert(args.begin(), "git");
  auto run = bench::run_child(std::move(args), repo);
  if (!run || run->exit_code != 0) {
    std::fprintf(stderr, "vyr: git failed while preparing the benchmark repository\n");
    std::exit(1);
  }
}

// A repository whose HEAD commit edits every one of its `files` files, and a window on it showing
// the (clean) working tree in the diff screen. Built once per file count for all the measurements.
struct DiffScreenFixture {
  explicit DiffScreenFixture(int file_count) : files(file_count) {
    dir = fs::temp_directory_path() /
          ("vyr-diff-screen-bench-" + std::to_string(::getpid()) + "-" + std::to_string(file_count));
    const fs::path repo = dir / "repo";
    fs::create_directories(repo);
    setenv("HOME", (dir / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    for (const char* name : {"GIT_AUTHOR_NAME", "GIT_COMMITTER_NAME"}) setenv(name, "Ann Lee", 1);
    for (const char* name : {"GIT_AUTHOR_EMAIL", "GIT_COMMITTER_EMAIL"}) setenv(name, "ann@example.com", 1);
    git(repo, {"init", "-q", "-b", "main"});
    write_tree(repo, files, false);
    git(repo, {"add", "-A"});
    git(repo, {"commit", "-q", "-m", "the tree"});
    write_tree(repo, files, true);
    git(repo, {"commit", "-q", "-a", "-m", "edit every file"});

    (void)register_bundled_fonts(app.text_system());
    Settings settings;
    settings.window.width = 1200;
    settings.window.height = 800;
    OpenRequest request = first_open_request({.path = {}, .line = {}, .diff = {}}, repo);
    root = open_workspace_window(app, std::make_shared<Settings>(settings), request);
    settle();  // the workspace is listed
    root->show_git_diff();
    settle();
    draw();
  }
  ~DiffScreenFixture() {
    root.reset();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  void draw() {
    root->redraw();
    root->window()->draw();
  }
  // Until the background reads asked for have arrived and are applied.
  void settle() { platform.run_until_idle(app); }
  // The commit shown, its middle file selected.
  void show_commit() {
    root->show_git_diff();
    settle();
    root->step_diff_history(true);
    settle();
    root->select_diff_file(static_cast<uint64_t>(files / 2));
    draw();
  }
  void count(benchmark::State& state) const {
    state.counters["files"] = static_cast<double>(root->diff_files.size());
    if (root->diff_file_index < root->diff_files.size()) {
      state.counters["file_diff_lines"] =
          static_cast<double>(diff_text_line_count(root->diff_files[root->diff_file_index].text));
    }
  }

  int files = 0;
  fs::path dir;
  ui::HeadlessPlatform platform;
  ui::App app{platform};
  std::shared_ptr<AppRoot> root;
};

DiffScreenFixture& fixture(int64_t files) {
  static std::map<int64_t, std::unique_ptr<DiffScreenFixture>> shared;
  auto& slot = shared[files];
  if (!slot) slot = std::make_unique<DiffScreenFixture>(static_cast<int>(files));
  return *slot;
}

// From the working tree, one step older onto the commit: its 2,000 file diffs are read in the
// background, applied, and the frame is drawn.
void BM_FirstFrameStepOntoCommit(benchmark::State& state) {
  DiffScreenFixture& f = fixture(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    f.root->show_git_diff();
    f.settle();
    f.draw();
    state.ResumeTiming();
    f.root->step_diff_history(true);
    f.settle();
    f.draw();
  }
  f.count(state);
}
BENCHMARK(BM_FirstFrameStepOntoCommit)
    ->ArgName("files")
    ->Arg(20)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The working tree against the commit's parent, as `vyr --diff HEAD~1` loads it at start-up.
void BM_FirstFrameAgainstBase(benchmark::State& state) {
  DiffScreenFixture& f = fixture(state.range(0));
  for (auto _ : state) {
    f.root->diff_base = "HEAD~1";
    f.root->show_git_diff_against_base();
    f.settle();
    f.draw();
  }
  f.count(state);
}
BENCHMARK(BM_FirstFrameAgainstBase)->ArgName("files")->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);

// One wheel notch (three lines) per frame, down and back, through the middle file's diff.
void BM_FrameWheelScrollingBody(benchmark::State& state) {
  DiffScreenFixture& f = fixture(state.range(0));
  f.show_commit();
  f.root->scroll_diff_body({ui::ScrollDelta::Unit::Lines, {0, -100}});
  float notch = -3;
  for (auto _ : state) {
    f.root->scroll_diff_body({ui::ScrollDelta::Unit::Lines, {0, notch}});
    notch = -notch;
    f.root->window()->draw();
  }
  f.count(state);
}
BENCHMARK(BM_FrameWheelScrollingBody)->ArgName("files")->Arg(20)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The file list moved by 60 px per frame, down and back, through its middle.
void BM_FrameScrollingFileList(benchmark::State& state) {
  DiffScreenFixture& f = fixture(state.range(0));
  f.show_commit();
  ui::ScrollHandle& list = f.root->diff_file_scroll;
  const float middle = -list.max_offset().y / 2;
  float step = 60;
  for (auto _ : state) {
    list.set_offset({0, middle + step});
    step = -step;
    f.draw();
  }
  f.count(state);
}
BENCHMARK(BM_FrameScrollingFileList)->ArgName("files")->Arg(20)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Down, then Up, one per frame: each shows another file's rows, parsed from its text.
void BM_FrameStepToNextFile(benchmark::State& state) {
  DiffScreenFixture& f = fixture(state.range(0));
  f.show_commit();
  bool down = true;
  for (auto _ : state) {
    f.root->move_diff_file(down);
    down = !down;
    f.root->window()->draw();
  }
  f.count(state);
}
BENCHMARK(BM_FrameStepToNextFile)->ArgName("files")->Arg(20)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vyr

BENCHMARK_MAIN();
