/*
 * Shows a file panel by running a helper program and reading the paths it prints. FilePanels::show
 * picks the tool, builds its arguments and starts a worker thread, which spawns the helper, reads
 * its output to the end, reaps it and posts the answer. Workers and owner share one State, whose
 * mutex guards the running pids, the thread list and the stopping flag. The destructor sets that
 * flag, terminates the helpers and then joins the workers.
 */
#include "ui/platform/sdl/file_panels.hpp"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include "base/path_lookup.hpp"
#include "base/process.hpp"

namespace vyr::ui {
namespace {

// Also printed with %s through data(), which works because it views a whole literal and so ends in
// a null byte.
constexpr std::string_view kNoPanelTool = "neither zenity nor kdialog is installed";

// The folder with the suggested name: both helpers fill the name in from the last component.
std::string save_start(const PanelRequest& r) { return (r.directory / r.suggested_name).string(); }

// A Save request returns early, so the Open options do not affect it. The newline separator
// matches parse_panel_output, which splits on newlines. A request for both files and directories
// gets the file panel.
std::vector<std::string> zenity_command(const PanelRequest& r) {
  std::vector<std::string> argv{"zenity", "--file-selection"};
  if (r.kind == PanelRequest::Kind::Save) {
    argv.insert(argv.end(), {"--save", "--confirm-overwrite", "--filename=" + save_start(r)});
    return argv;
  }
  if (r.options.directories && !r.options.files) argv.emplace_back("--directory");
  if (r.options.multiple) argv.insert(argv.end(), {"--multiple", "--separator=\n"});
  if (!r.options.confirm_label.empty()) argv.push_back("--ok-label=" + r.options.confirm_label);
  return argv;
}

std::vector<std::string> kdialog_command(const PanelRequest& r) {
  // The start folder is a positional argument, so an empty directory becomes "." to keep its place
  // filled.
  std::string start = r.directory.empty() ? "." : r.directory.string();
  if (r.kind == PanelRequest::Kind::Save) return {"kdialog", "--getsavefilename", save_start(r)};
  if (r.options.directories && !r.options.files) return {"kdialog", "--getexistingdirectory", start};
  std::vector<std::string> argv{"kdialog", "--getopenfilename", start};
  if (r.options.multiple) argv.insert(argv.end(), {"--multiple", "--separate-output"});
  return argv;
}

// Reads until the write end is closed. An interrupted read is tried again; another error ends the
// loop with what has arrived so far.
std::string read_all(int fd) {
  std::string out;
  char buffer[4096];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return out;
    }
  }
}

}  // namespace

std::vector<std::string> panel_command(std::string_view tool, const PanelRequest& request) {
  return tool == "kdialog" ? kdialog_command(request) : zenity_command(request);
}

// Blank lines are skipped, a trailing carriage return is dropped, and the last line needs no
// newline: "/a\n\n/b\r\n" gives /a and /b.
std::vector<std::filesystem::path> parse_panel_output(std::string_view output) {
  std::vector<std::filesystem::path> paths;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) paths.emplace_back(line);
    start = end + 1;
  }
  return paths;
}

std::optional<std::string> find_panel_tool() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  // The variable can hold a colon-separated list, so KDE is searched for anywhere in it. It
  // changes only which tool is tried first.
  bool kde = desktop && std::string_view(desktop).find("KDE") != std::string_view::npos;
  std::array<const char*, 2> tools{"zenity", "kdialog"};
  if (kde) std::swap(tools[0], tools[1]);
  for (const char* tool : tools) {
    if (find_executable(tool)) return tool;
  }
  return std::nullopt;
}

std::optional<std::string> missing_panel_tool() {
  if (find_panel_tool()) return std::nullopt;
  return std::string(kNoPanelTool);
}

struct FilePanels::State {
  Poster post;
  std::mutex mutex;
  std::set<pid_t> running;
  std::vector<std::thread> threads;
  bool stopping = false;
};

FilePanels::FilePanels(Poster post) : state_(std::make_shared<State>()) { state_->post = std::move(post); }

FilePanels::~FilePanels() {
  // The threads are moved out so that they are joined without the lock. Workers take the same
  // mutex to record and erase their pid, and joining under it would deadlock.
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    for (pid_t pid : state_->running) ::kill(pid, SIGTERM);  // the worker still owns and reaps it
    threads.swap(state_->threads);
  }
  for (auto& t : threads) t.join();
}

void FilePanels::show(const PanelRequest& request, std::function<void(PathsAnswer)> answer) {
  auto tool = find_panel_tool();
  if (!tool) {
    std::fprintf(stderr, "vyr: cannot show a file panel: %s\n", kNoPanelTool.data());
    // Posted even though the answer is already known, so the callback does not run inside show.
    state_->post([answer = std::move(answer)] { answer(std::nullopt); });
    return;
  }
  SpawnOptions options;
  options.argv = panel_command(*tool, request);
  options.stdin_mode = Stdio::Null;
  options.stdout_mode = Stdio::Pipe;
  std::lock_guard guard(state_->mutex);
  state_->threads.emplace_back([state = state_, options = std::move(options), answer = std::move(answer)]() mutable {
    PathsAnswer result;
    auto child = spawn(options);
    if (!child) {
      std::fprintf(stderr, "vyr: cannot start %s: %s\n", options.argv[0].c_str(), child.error().c_str());
    } else {
      {
        std::lock_guard lock(state->mutex);
        state->running.insert(child->pid());
        // The destructor may have gone through the running set before this pid was in it. Without
        // this check its join would wait until the user closed the panel.
        if (state->stopping) ::kill(child->pid(), SIGTERM);
      }
      UniqueFd out = child->take_stdout();
      // Read before waiting: a helper that fills the pipe blocks until someone reads, and would
      // then never exit.
      std::string text = read_all(out.get());
      auto status = child->wait();
      {
        std::lock_guard lock(state->mutex);
        state->running.erase(child->pid());
      }
      // The helpers exit 1 on cancel; anything else printed nothing we could use either.
      auto paths = parse_panel_output(text);
      if (status && status->success() && !paths.empty()) result = std::move(paths);
    }
    // Reached on each path through the worker, so a failed start or a cancel still answers, with
    // none.
    state->post([answer = std::move(answer), result = std::move(result)]() mutable { answer(std::move(result)); });
  });
}

}  // namespace vyr::ui
