#pragma once

// The `vyr` command for terminals: a bash wrapper that makes its path arguments absolute and
// starts the editor with them as opened documents, any number of them (a running editor takes
// them over its instance socket); with a flag, the flags and paths go as a command line.

#include <filesystem>
#include <string>
#include <string_view>

namespace vyr {

// Where the installer puts the command.
inline constexpr std::string_view kShellCommandPath = "/usr/local/bin/vyr";

// `text` as one bash word: in single quotes, each single quote inside written as '\''.
std::string single_quoted(std::string_view text);

// The wrapper script that starts `program`.
std::string shell_wrapper_script(const std::filesystem::path& program);

enum class InstallOutcome { Installed, Failed };

// Puts the wrapper for `program` at `target` (mode 0755). When this user may not, asks for
// administrator rights through pkexec, which copies a private temporary copy there. Blocks
// while the password is asked: run it off the UI thread.
InstallOutcome install_shell_command(const std::filesystem::path& program, const std::filesystem::path& target);

}  // namespace vyr
