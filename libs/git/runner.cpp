/*
 * Runs the git program in a folder and hands back its output, either collected whole or streamed
 * piece by piece. The callers build on one set of spawn options, which removes inherited
 * repository variables; the read functions also put kReadOptions in front of the arguments. A
 * failed run reports git's trimmed stderr as the error. Only the streaming path can be stopped
 * midway, and the stoppable collector is a thin layer over it.
 */
#include "git/runner.hpp"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <set>
#include <system_error>

#include "base/utf8.hpp"
#include "git/readers.hpp"

namespace vyr {

namespace {

// How often a streamed read looks for a stop request while git is silent.
constexpr int kStopPollMs = 50;

// Inherited from a hook or a rebase these point git at another repository or index than the
// folder's own.
const std::vector<std::string> kRepositoryOverrides = {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE"};

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

SpawnOptions read_options(const std::filesystem::path& folder, const GitArgs& args) {
  // kReadOptions go first because git takes its global options only before the subcommand.
  GitArgs full = kReadOptions;
  full.insert(full.end(), args.begin(), args.end());
  return git_spawn_options(folder, full);
}

// Stdout is returned as raw bytes, since it may hold paths or NULs; only the error text is decoded
// and trimmed.
std::expected<std::string, std::string> output_of(const SpawnOptions& options) {
  auto output = run_to_completion(options, {});
  if (!output) return std::unexpected(output.error());
  if (!output->status.success()) return std::unexpected(trim_ascii(utf8_lossy(output->stderr_text)));
  return std::move(output->stdout_text);
}

}  // namespace

std::string trim_ascii(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

SpawnOptions git_spawn_options(const std::filesystem::path& folder, const GitArgs& args) {
  SpawnOptions options;
  options.argv.reserve(args.size() + 1);
  options.argv.emplace_back("git");
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.cwd = folder;
  options.env_unset = kRepositoryOverrides;
  return options;
}

// Leaves out kReadOptions and does not judge the exit status: a git that ran and failed still
// comes back as a ProcessOutput, so the caller has to check it.
std::expected<ProcessOutput, std::string> run_git_direct(const std::filesystem::path& folder, const GitArgs& args) {
  return run_to_completion(git_spawn_options(folder, args), {});
}

std::expected<std::string, std::string> git_output(const std::filesystem::path& folder, const GitArgs& args) {
  return output_of(read_options(folder, args));
}

// Builds environment variables that blank every configured filter driver, using git's numbered
// GIT_CONFIG_KEY and GIT_CONFIG_VALUE pairs. One driver gives four pairs, indexed 0 to 3, and a
// GIT_CONFIG_COUNT of 4.
std::vector<std::pair<std::string, std::string>> filter_drivers_off(const std::filesystem::path& folder) {
  auto names = git_output(folder, {"config", "-z", "--name-only", "--get-regexp", "^filter\\."});
  std::set<std::string> drivers;
  // git config also exits with an error when nothing matches, so a failure is read as having no
  // drivers.
  if (names) {
    for (const std::string& name : split_nul_output(*names)) {
      const size_t first = name.find('.');
      const size_t last = name.rfind('.');
      // Takes the text between the first and last dot, because a driver name may hold dots itself:
      // "filter.lfs.clean" has them at 6 and 10, giving "lfs". The test drops names with nothing
      // between the dots, and the set folds a driver's several settings into one.
      if (first != std::string::npos && last > first + 1) drivers.insert(name.substr(first + 1, last - first - 1));
    }
  }
  std::vector<std::pair<std::string, std::string>> env;
  size_t count = 0;
  auto add = [&](const std::string& key, const char* value) {
    const std::string index = std::to_string(count++);
    env.emplace_back("GIT_CONFIG_KEY_" + index, key);
    env.emplace_back("GIT_CONFIG_VALUE_" + index, value);
  };
  for (const std::string& driver : drivers) {
    // An empty command is no command; a required driver without one would fail the read.
    for (const char* field : {"clean", "smudge", "process"}) add("filter." + driver + "." + field, "");
    add("filter." + driver + ".required", "false");
  }
  // git ignores the numbered pairs without this count, and it must equal the number of pairs
  // added.
  if (count > 0) env.emplace_back("GIT_CONFIG_COUNT", std::to_string(count));
  return env;
}

std::expected<std::string, std::string> work_tree_git_output(const std::filesystem::path& folder,
                                                             const GitArgs& args) {
  SpawnOptions options = read_options(folder, args);
  // Commands that compare work tree files would otherwise run the configured filter commands on
  // them. This costs an extra git run for each call.
  options.env = filter_drivers_off(folder);
  return output_of(options);
}

// take gets pieces cut at arbitrary bytes, even inside a line or a character, and must copy what
// it keeps because the buffer is reused. It may have received output before an error is returned.
std::expected<StreamEnd, std::string> stream_git_output(const std::filesystem::path& folder, const GitArgs& args,
                                                        const std::function<bool(std::string_view)>& take,
                                                        std::stop_token stop) {
  SpawnOptions options = read_options(folder, args);
  options.stdin_mode = Stdio::Null;
  options.stdout_mode = Stdio::Pipe;
  options.stderr_mode = Stdio::Pipe;
  auto child = spawn(options);
  if (!child) return std::unexpected(child.error());
  UniqueFd out = child->take_stdout();
  UniqueFd err = child->take_stderr();
  std::string error_text;
  std::array<char, 65536> buffer{};
  // Both pipes are served, so a full one never stalls git; the timeout lets a stop request in.
  while (out.valid() || err.valid()) {
    if (stop.stop_requested()) {
      child->kill();
      return StreamEnd::Stopped;
    }
    std::array<pollfd, 2> fds{pollfd{out.get(), POLLIN, 0}, pollfd{err.get(), POLLIN, 0}};
    // An interrupted poll falls through with revents still zero, so nothing is read and the loop
    // comes round to the stop check.
    if (::poll(fds.data(), fds.size(), kStopPollMs) < 0 && errno != EINTR)
      return std::unexpected(std::generic_category().message(errno));
    for (size_t i = 0; i < fds.size(); ++i) {
      // Any event leads to a read, not just POLLIN: a hang-up may come alone, and only the read
      // returning 0 closes the descriptor and lets the loop end.
      if (fds[i].revents == 0) continue;
      UniqueFd& fd = i == 0 ? out : err;
      const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) {
        fd.reset();
      } else if (i == 1) {
        error_text.append(buffer.data(), static_cast<size_t>(got));
      } else if (!take({buffer.data(), static_cast<size_t>(got)})) {
        child->kill();
        // Having enough is a success, so the exit status of the killed git is not looked at.
        return StreamEnd::Taken;
      }
    }
  }
  // Reached only after both pipes have closed, so error_text is complete when the status is
  // judged.
  auto status = child->wait();
  if (!status) return std::unexpected(status.error());
  if (!status->success()) return std::unexpected(trim_ascii(utf8_lossy(error_text)));
  return StreamEnd::Finished;
}

std::expected<std::string, std::string> stoppable_git_output(const std::filesystem::path& folder,
                                                             const GitArgs& args, std::stop_token stop) {
  std::string output;
  auto end = stream_git_output(
      folder, args,
      [&output](std::string_view piece) {
        output += piece;
        return true;
      },
      stop);
  if (!end) return std::unexpected(end.error());
  // The callback never declines a piece, so the only other ending here is a stop request, reported
  // as an empty error.
  if (*end != StreamEnd::Finished) return std::unexpected(std::string());
  return output;
}

// Suits single values such as commit ids. Decoding and trimming can alter a path, so paths should
// come from git_output.
std::expected<std::string, std::string> run_git(const std::filesystem::path& folder, const GitArgs& args) {
  auto output = git_output(folder, args);
  if (!output) return output;
  return trim_ascii(utf8_lossy(*output));
}

}  // namespace vyr
