/*
 * Builds the bash wrapper that starts the editor and puts it at its target. The text is a fixed
 * part that sorts arguments into flags and paths, then exec lines chosen by which of the two
 * arrays is filled. Installing first replaces the target with this user's own rights; when that
 * fails, the same text goes into a private temporary copy, which pkexec is asked to install.
 */
#include "desktop/shell_command.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "base/atomic_write.hpp"
#include "base/process.hpp"
#include "main/cli.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

// Ends inside an open `if`: shell_wrapper_script adds the exec for the flags case, the other two
// branches and the closing `fi`, so the two must change together.
constexpr std::string_view kArgumentHandling =
    "#!/bin/bash\n"
    "# CLI wrapper for the vyr editor (installed by vyr).\n"
    "# Resolves relative paths to absolute, then forwards them to the app. Paths go\n"
    "# as opened documents, every one of them, whether vyr is cold-started or\n"
    "# already running; flags go as launch arguments (only honored on cold start).\n"
    "paths=()\n"
    "flags=()\n"
    "for arg in \"$@\"; do\n"
    "if [[ \"$arg\" == -* ]]; then\n"
    "flags+=(\"$arg\")\n"
    "elif [ -d \"$arg\" ]; then\n"
    "paths+=(\"$(cd \"$arg\" && pwd)\")\n"
    "elif [ -e \"$arg\" ]; then\n"
    "paths+=(\"$(cd \"$(dirname \"$arg\")\" && pwd)/$(basename \"$arg\")\")\n"
    "else\n"
    "paths+=(\"$arg\")\n"
    "fi\n"
    "done\n"
    "if [ ${#flags[@]} -gt 0 ]; then\n";

// coreutils' install creates the missing folders, replaces the target (never writing through a
// link there) and sets the mode in one program, so one password prompt does it all.
constexpr std::string_view kInstallProgram = "/usr/bin/install";

// A folder of our own in the temporary folder (mkdtemp: 0700) holding the wrapper as a 0600
// file, both removed when dropped, so no other user can swap or read the copy pkexec installs.
class PrivateCopy {
 public:
  static std::optional<PrivateCopy> make(std::string_view content) {
    std::error_code ec;
    std::string templ = (fs::temp_directory_path(ec) / "vyr-cli-XXXXXX").native();
    if (ec || ::mkdtemp(templ.data()) == nullptr) return std::nullopt;
    PrivateCopy copy(templ);
    // `copy` already owns the folder, so a failed write removes it on return.
    if (!replace_file_atomic(copy.file(), content, 0600)) return std::nullopt;
    return copy;
  }
  // Empties the source's path, so that its destructor returns early instead of deleting the folder
  // the new object now owns.
  PrivateCopy(PrivateCopy&& other) noexcept : folder_(std::exchange(other.folder_, {})) {}
  PrivateCopy& operator=(PrivateCopy&&) = delete;
  ~PrivateCopy() {
    if (folder_.empty()) return;
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  fs::path file() const { return folder_ / "vyr-cli-wrapper.sh"; }

 private:
  explicit PrivateCopy(fs::path folder) : folder_(std::move(folder)) {}
  fs::path folder_;
};

// `copy` must live until wait() has returned, since dropping it deletes the file that install
// reads.
bool install_as_administrator(std::string_view script, const fs::path& target) {
  auto copy = PrivateCopy::make(script);
  if (!copy) return false;
  auto child = spawn({.argv = {"pkexec", std::string(kInstallProgram), "-D", "-m", "0755", "--", copy->file().native(),
                               target.native()}});
  if (!child) return false;
  auto status = child->wait();
  return status && status->success();
}

}  // namespace

// For example, a'b becomes 'a'\''b': the quoting closes, an escaped quote follows, and the quoting
// opens again. Empty text gives '', still one word.
std::string single_quoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

// Flags win: `-x a.txt` takes the first branch and passes no kOpenDocumentsArgument, while `a.txt`
// alone takes the second.
std::string shell_wrapper_script(const fs::path& program) {
  const std::string quoted = single_quoted(program.native());
  return std::string(kArgumentHandling) + "exec " + quoted + " \"${flags[@]}\" \"${paths[@]}\"\n" +
         "elif [ ${#paths[@]} -gt 0 ]; then\n" + "exec " + quoted + " " + std::string(kOpenDocumentsArgument) +
         " \"${paths[@]}\"\n" + "else\n" + "exec " + quoted + "\n" + "fi\n";
}

InstallOutcome install_shell_command(const fs::path& program, const fs::path& target) {
  if (program.empty()) return InstallOutcome::Failed;
  const std::string script = shell_wrapper_script(program);
  if (replace_file_atomic(target, script, 0755)) return InstallOutcome::Installed;
  // Any failed direct write leads here, not just a refused permission.
  return install_as_administrator(script, target) ? InstallOutcome::Installed : InstallOutcome::Failed;
}

}  // namespace vyr
