// Runs the real `vyr` program and checks its exit status and output streams.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "base/single_instance.hpp"
#include "base/testing/temp_dir.hpp"

namespace vyr {
namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class VyrBinary : public ::testing::Test {
 protected:
  // Settings come from the temp folder, never from the user running the tests.
  Outcome run(const std::vector<std::string>& args, const std::vector<std::string>& more_env = {}) const {
    std::vector<std::string> argv_text = {VYR_BINARY};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<std::string> env_text = {"HOME=" + temp_.path().native(),
                                         "XDG_CONFIG_HOME=" + (temp_ / "config").native(),
                                         "XDG_RUNTIME_DIR=" + (temp_ / "run").native()};
    env_text.insert(env_text.end(), more_env.begin(), more_env.end());
    auto argv = pointers(argv_text);
    auto envp = pointers(env_text);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, VYR_BINARY, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {};
    int wait_status = 0;
    if (waitpid(pid, &wait_status, 0) != pid || !WIFEXITED(wait_status)) return {};
    return {WEXITSTATUS(wait_status), testing::read_file(out_path()),
            testing::read_file(err_path())};
  }

  static std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
  }

  std::string out_path() const { return (temp_ / "stdout").native(); }
  std::string err_path() const { return (temp_ / "stderr").native(); }

  testing::TempDir temp_;
};

TEST_F(VyrBinary, RejectedCommandLinesExitTwoWithTheErrorOnStandardError) {
  const std::vector<std::vector<std::string>> cases = {
      {"--line", "-1"}, {"--line", "abc"}, {"--line", "18446744073709551616"},
      {"--line", "+"},  {"a", "b"},        {"--unknown"},
  };
  for (const auto& args : cases) {
    auto result = run(args);
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.out.empty()) << result.out;
    EXPECT_NE(result.err.find("Usage: vyr"), std::string::npos) << result.err;
  }
}

TEST_F(VyrBinary, HelpPrintsTheOptionTextsAndExitsZero) {
  auto result = run({"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(result.err.empty()) << result.err;
  for (const char* text :
       {"Workspace directory or file to open", "Initial 1-based line number for the opened file",
        "Open the Git diff screen against the given base ref"}) {
    EXPECT_NE(result.out.find(text), std::string::npos) << text;
  }
}

// The repository library and the libraries it needs are loaded on first use, not before main: the
// loader's list of the files it opened for a start that ends at once names none of them.
TEST_F(VyrBinary, StartsWithoutLoadingTheRepositoryLibrary) {
  auto result = run({"--help"}, {"LD_DEBUG=files"});
  EXPECT_EQ(result.status, 0);
  ASSERT_NE(result.err.find("libstdc++"), std::string::npos) << "the loader listed no files: " << result.err;
  for (const char* library : {"libgit2", "libssh2", "libmbedtls"}) {
    EXPECT_EQ(result.err.find(library), std::string::npos) << library;
  }
}

TEST_F(VyrBinary, MalformedSettingsAreReportedAndDefaultsUsed) {
  temp_.write("config/vyr/config.toml", "[window\n");
  auto result = run({"--line", "+5", temp_.path().native()});
  std::string prefix = "vyr: failed to parse " + (temp_ / "config/vyr/config.toml").native() + ": ";
  EXPECT_TRUE(result.err.starts_with(prefix)) << result.err;
  auto first_line = result.err.substr(0, result.err.find('\n'));
  EXPECT_TRUE(first_line.ends_with("; using default settings")) << first_line;
  // Without a display (none is passed on) the program says so and fails instead of pretending to launch.
  EXPECT_NE(result.err.find("\nvyr: cannot reach the display: "), std::string::npos) << result.err;
  EXPECT_EQ(result.status, 1);
}

// A display that is named but does not answer is reported as that display, never as none named.
TEST_F(VyrBinary, ANamedDisplayThatDoesNotAnswerIsReportedByItsName) {
  int number = 900;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  const std::string display = ":" + std::to_string(number);
  auto result = run({temp_.path().native()}, {"DISPLAY=" + display});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("vyr: cannot reach the display DISPLAY=" + display + ": "), std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find("neither DISPLAY nor WAYLAND_DISPLAY"), std::string::npos) << result.err;
}

TEST_F(VyrBinary, ASecondStartHandsOnlyItsPathToTheRunningInstanceAndExitsZero) {
  std::mutex mutex;
  std::vector<std::vector<std::string>> received;
  std::filesystem::create_directory(temp_ / "run");
  std::filesystem::permissions(temp_ / "run", std::filesystem::perms::owner_all);
  auto claim = claim_instance(temp_ / "run" / "vyr", {}, [&](std::vector<std::string> documents) {
    std::lock_guard lock(mutex);
    received.push_back(std::move(documents));
  });
  ASSERT_TRUE(claim) << claim.error();
  ASSERT_TRUE(std::holds_alternative<InstanceListener>(*claim));

  auto file = temp_.write("proj/a.rs", "fn main() {}\n");
  const std::string folder = (temp_ / "proj").native();
  // Options without a PATH ask the running instance to reopen: they count at a first start only.
  const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
      {{file.native()}, {file.native()}},  {{}, {}}, {{"--line", "5"}, {}}, {{"--diff", "main"}, {}},
      {{"--line", "5", folder}, {folder}},
      // The installed shell command hands over every path it was given.
      {{"--open-documents", file.native(), folder}, {file.native(), folder}},
      {{"--open-documents", "new.txt"}, {(std::filesystem::current_path() / "new.txt").native()}},
  };
  std::vector<std::vector<std::string>> expected;
  for (const auto& [args, handed] : cases) {
    auto result = run(args);
    EXPECT_EQ(result.status, 0) << ::testing::PrintToString(args) << result.err;
    expected.push_back(handed);
  }
  std::lock_guard lock(mutex);
  EXPECT_EQ(received, expected);
}

}  // namespace
}  // namespace vyr
