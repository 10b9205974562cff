// The shell-command installer: the wrapper's text and behaviour, the direct route, the
// administrator route through a stand-in pkexec, and the alerts the window shows.

#include "desktop/shell_command.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "app_root/app_root.hpp"
#include "base/testing/run_process.hpp"
#include "base/testing/temp_dir.hpp"
#include "main/launch.hpp"
#include "ui/platform/headless/headless_platform.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

std::string system_path() {
  const char* path = std::getenv("PATH");
  return path ? path : "/usr/bin:/bin";
}

TEST(ShellWrapper, IsTheTemplateStartingTheProgramQuotedAsOneWord) {
  const std::string expected = R"script(#!/bin/bash
# CLI wrapper for the vyr editor (installed by vyr).
# Resolves relative paths to absolute, then forwards them to the app. Paths go
# as opened documents, every one of them, whether vyr is cold-started or
# already running; flags go as launch arguments (only honored on cold start).
paths=()
flags=()
for arg in "$@"; do
if [[ "$arg" == -* ]]; then
flags+=("$arg")
elif [ -d "$arg" ]; then
paths+=("$(cd "$arg" && pwd)")
elif [ -e "$arg" ]; then
paths+=("$(cd "$(dirname "$arg")" && pwd)/$(basename "$arg")")
else
paths+=("$arg")
fi
done
if [ ${#flags[@]} -gt 0 ]; then
exec '/opt/it'\''s "$HOME" `id`/vyr' "${flags[@]}" "${paths[@]}"
elif [ ${#paths[@]} -gt 0 ]; then
exec '/opt/it'\''s "$HOME" `id`/vyr' --open-documents "${paths[@]}"
else
exec '/opt/it'\''s "$HOME" `id`/vyr'
fi
)script";
  EXPECT_EQ(shell_wrapper_script("/opt/it's \"$HOME\" `id`/vyr"), expected);

  const std::pair<std::string_view, std::string_view> quoted[] = {
      {"", "''"}, {"plain", "'plain'"}, {"'", "''\\'''"}, {"a''b", "'a'\\'''\\''b'"}, {"$(x)\\n", "'$(x)\\n'"}};
  for (auto [text, word] : quoted) EXPECT_EQ(single_quoted(text), word) << text;
}

TEST(ShellWrapper, TheRepositorysScriptHandlesArgumentsAsTheInstalledOneDoes) {
  const std::string installed = shell_wrapper_script("/opt/vyr/vyr");
  const size_t from = installed.find("paths=()\n");
  const size_t to = installed.find("exec ");
  const std::string script = read_file(fs::path(VYR_SOURCE_DIR) / "scripts/vyr");
  EXPECT_NE(script.find(installed.substr(from, to - from)), std::string::npos);
  EXPECT_EQ(mode_of(fs::path(VYR_SOURCE_DIR) / "scripts/vyr") & 0111, 0111u);
}

class ShellCommand : public ::testing::Test {
 protected:
  // A stand-in editor in a folder whose name holds every character a shell treats specially; it
  // prints how many arguments it has, then each on a line.
  fs::path stand_in_program() {
    auto program = temp.write("it's \"$HOME\" `touch pwned` $(touch pwned)/vyr",
                              "#!/bin/sh\necho $#\nfor a in \"$@\"; do echo \"$a\"; done\n");
    ::chmod(program.c_str(), 0755);
    return program;
  }

  // A stand-in pkexec that records its arguments and the mode and text of the file it is asked
  // to install, then runs the command (as this user) or ends with `status`.
  void stand_in_pkexec(std::optional<int> status) {
    std::string ending = status ? "exit " + std::to_string(*status) + "\n" : "exec \"$@\"\n";
    auto script = temp.write("fakebin/pkexec",
                             "#!/bin/sh\nlog=\"$VYR_PKEXEC_LOG\"\nprintf '%s\\n' \"$@\" > \"$log/args\"\n"
                             "stat -c %a \"$6\" > \"$log/copy-mode\"\ncat \"$6\" > \"$log/copy\"\n" +
                                 ending);
    ::chmod(script.c_str(), 0755);
  }

  testing::TempDir temp;
  testing::ScopedEnv env{{{"PATH", (temp / "fakebin").native() + ":" + system_path()},
                          {"VYR_PKEXEC_LOG", temp.path().native()},
                          {"TMPDIR", (temp / "private'tmp").native()}}};
  bool made_tmp = fs::create_directories(temp / "private'tmp");
};

TEST_F(ShellCommand, InstalledWrapperStartsTheProgramWithAbsolutePathsAfterTheFlags) {
  const fs::path program = stand_in_program();
  const fs::path target = temp / "bin/vyr";
  fs::create_directories(target.parent_path());
  ASSERT_EQ(install_shell_command(program, target), InstallOutcome::Installed);
  EXPECT_EQ(read_file(target), shell_wrapper_script(program));
  EXPECT_EQ(mode_of(target), 0755u);

  // A working folder and names with blanks in them: each path stays one argument.
  const fs::path work = temp / "my work";
  temp.write("my work/sub/file.txt", "x");
  temp.write("my work/sub/a  b.txt", "x");
  struct Case {
    std::vector<std::string> args;
    std::string printed;
  };
  const std::string w = work.native();
  const Case cases[] = {
      {{}, "0\n"},
      // Every path is handed over as an opened document, however many there are.
      {{".", "sub/file.txt", "missing"},
       "4\n--open-documents\n" + w + "\n" + w + "/sub/file.txt\nmissing\n"},
      {{"sub/a  b.txt", "new file"}, "3\n--open-documents\n" + w + "/sub/a  b.txt\nnew file\n"},
      // A flag's value that is no path goes after every flag, among the paths.
      {{"sub", "--line", "5", "-x"}, "4\n--line\n-x\n" + w + "/sub\n5\n"},
      {{"--line", "5", "sub/a  b.txt"}, "3\n--line\n5\n" + w + "/sub/a  b.txt\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {"bash", target.native()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto run = testing::run_process(argv, work);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, c.printed) << ::testing::PrintToString(c.args);
  }
  EXPECT_FALSE(fs::exists(work / "pwned"));
  EXPECT_FALSE(fs::exists(program.parent_path().parent_path() / "pwned"));
}

TEST_F(ShellCommand, DirectRouteReplacesALinkAtTheTargetWithoutWritingThroughIt) {
  const fs::path victim = temp.write("victim", "keep me");
  const fs::path target = temp / "bin/vyr";
  fs::create_directories(target.parent_path());
  fs::create_symlink(victim, target);
  ASSERT_EQ(install_shell_command("/opt/vyr/vyr", target), InstallOutcome::Installed);
  EXPECT_EQ(read_file(victim), "keep me");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
  EXPECT_EQ(read_file(target), shell_wrapper_script("/opt/vyr/vyr"));
  // Installing again replaces the file, and no temporary stays behind.
  ASSERT_EQ(install_shell_command("/opt/moved/vyr", target), InstallOutcome::Installed);
  EXPECT_EQ(read_file(target), shell_wrapper_script("/opt/moved/vyr"));
  EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(ShellCommand, AdministratorRouteInstallsAPrivateCopyThroughPkexec) {
  stand_in_pkexec(std::nullopt);
  // This user cannot write into a folder that does not exist; install -D makes it.
  const fs::path target = temp / "usr/local/bin/vyr";
  ASSERT_EQ(install_shell_command("/opt/vyr/vyr", target), InstallOutcome::Installed);
  EXPECT_EQ(read_file(target), shell_wrapper_script("/opt/vyr/vyr"));
  EXPECT_EQ(mode_of(target), 0755u);

  const std::string args = read_file(temp / "args");
  const std::string copy = args.substr(0, args.rfind('\n', args.size() - 2));
  const std::string copy_path = copy.substr(copy.rfind('\n') + 1);
  EXPECT_EQ(args, "/usr/bin/install\n-D\n-m\n0755\n--\n" + copy_path + "\n" + target.native() + "\n");
  // The copy sat in a folder of its own inside the temporary folder, readable by this user alone,
  // and is gone afterwards.
  EXPECT_EQ(fs::path(copy_path).parent_path().parent_path(), temp / "private'tmp");
  EXPECT_EQ(read_file(temp / "copy-mode"), "600\n");
  EXPECT_EQ(read_file(temp / "copy"), shell_wrapper_script("/opt/vyr/vyr"));
  EXPECT_TRUE(fs::is_empty(temp / "private'tmp"));
}

TEST_F(ShellCommand, EveryFailureOfTheAdministratorRouteFails) {
  const fs::path target = temp / "usr/local/bin/vyr";
  stand_in_pkexec(126);  // the password dialog was dismissed
  EXPECT_EQ(install_shell_command("/opt/vyr/vyr", target), InstallOutcome::Failed);
  EXPECT_TRUE(fs::is_empty(temp / "private'tmp"));
  fs::remove(temp / "fakebin/pkexec");
  {
    testing::ScopedEnv no_pkexec{{{"PATH", (temp / "fakebin").native()}}};
    EXPECT_EQ(install_shell_command("/opt/vyr/vyr", target), InstallOutcome::Failed);
  }
  EXPECT_EQ(install_shell_command("", temp / "vyr"), InstallOutcome::Failed);  // the program is unknown
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(temp / "vyr"));
}

TEST_F(ShellCommand, TheWindowClosesItsOverlayAndReportsTheOutcome) {
  ui::HeadlessPlatform platform;
  ui::App app{platform};
  fs::create_directory(temp / "p");
  testing::ScopedEnv config{{{"XDG_CONFIG_HOME", (temp / "config").native()}}};
  OpenRequest request = first_open_request({}, temp / "p");
  auto root = open_workspace_window(app, std::make_shared<Settings>(), request);
  ui::Window& window = *root->window();
  struct Case {
    fs::path target;
    std::string message;
    std::string detail;
  };
  fs::create_directories(temp / "bin");
  stand_in_pkexec(126);
  const Case cases[] = {
      {temp / "bin/vyr", "CLI Command Installed", "You can now run `vyr .` or `vyr path/to/file` from any terminal."},
      {temp / "missing/vyr", "Installation Failed",
       "Could not write to /usr/local/bin/vyr. You can install it manually by copying scripts/vyr into a directory on "
       "your PATH."},
  };
  for (const auto& c : cases) {
    root->shell_command_path = c.target;
    root->show_palette();
    root->run_palette_command("palette::InstallShellCommand");
    EXPECT_EQ(root->overlay_kind(), OverlayKind::None);
    platform.run_until_idle(app);
    ASSERT_NE(window.current_prompt(), nullptr) << c.message;
    EXPECT_EQ(window.current_prompt()->message, c.message);
    EXPECT_EQ(window.current_prompt()->detail, c.detail);
    EXPECT_EQ(window.current_prompt()->answers, std::vector<std::string>{"OK"});
    window.answer_prompt(0);
    platform.run_until_idle(app);
  }
  EXPECT_EQ(read_file(temp / "bin/vyr"), shell_wrapper_script(own_executable()));

  // A second install while one runs starts nothing: one install, one alert.
  fs::remove(temp / "bin/vyr");
  root->shell_command_path = temp / "bin/vyr";
  root->install_cli();
  root->install_cli();
  platform.run_until_idle(app);
  ASSERT_NE(window.current_prompt(), nullptr);
  window.answer_prompt(0);
  EXPECT_EQ(window.current_prompt(), nullptr);
  // Once it ended, the next one runs.
  root->install_cli();
  platform.run_until_idle(app);
  ASSERT_NE(window.current_prompt(), nullptr);
  EXPECT_EQ(window.current_prompt()->message, "CLI Command Installed");
}

}  // namespace
}  // namespace vyr
