/*
 * Builds a desktop entry from an executable path, saves it, and has xdg-mime make it the default
 * for a list of MIME types. The same list fills the entry's MimeType line and the command's
 * arguments, so the two agree. The entry text is composed before the disk is touched, and the file
 * is written before xdg-mime starts, because the command names it only by file name.
 */
#include "desktop/default_editor.hpp"

#include <array>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "base/atomic_write.hpp"
#include "base/path_lookup.hpp"
#include "base/process.hpp"
#include "settings/config_dir.hpp"

namespace vyr {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 17> kMimeTypes = {
    "text/plain",
    "text/x-csrc",
    "text/x-chdr",
    "text/x-c++src",
    "text/x-c++hdr",
    "text/rust",
    "text/x-go",
    "text/css",
    "text/markdown",
    "application/javascript",
    "text/x-python3",
    "text/x-python",
    "application/x-shellscript",
    "application/json",
    "application/x-yaml",
    "application/toml",
    "text/x-java",
};

// One Exec argument: double-quoted with the four reserved characters escaped, then escaped
// again as a desktop-file string value, and "%" doubled so it is no field code.
std::string quoted_exec_argument(std::string_view arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // This pass runs over the quoted text, so backslashes added above are doubled too: a $ in the
  // path becomes \$ and then \\$, and a single backslash ends up as four.
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    if (c == '%') value += '%';
    value += c;
  }
  return value;
}

std::string joined_types() {
  std::string text;
  // Each type gets its own ';', the last one included, so the list needs no separator logic.
  for (auto type : kMimeTypes) (text += type) += ';';
  return text;
}

}  // namespace

std::span<const std::string_view> default_editor_mime_types() { return kMimeTypes; }

fs::path user_applications_dir() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  // An empty value fails this test as well, its first character being the terminator.
  if (data_home != nullptr && data_home[0] == '/') return fs::path(data_home) / "applications";
  return home_dir() / ".local" / "share" / "applications";
}

std::expected<std::string, std::string> desktop_entry_text(const fs::path& executable) {
  const std::string& path = executable.native();
  if (path.empty()) return std::unexpected(std::string("The program's own path is unknown."));
  if (path.find_first_of("\n\r") != std::string::npos) {
    return std::unexpected("The program's path contains a line break: " + path);
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=vyr\n"
         "Comment=A fast native code editor\n"
         "Exec=" +
         quoted_exec_argument(path) +
         " %F\n"
         "Terminal=false\n"
         "Categories=Development;TextEditor;\n"
         "MimeType=" +
         joined_types() + "\n";
}

RegistrationOutcome register_default_editor(const fs::path& executable) {
  auto entry = desktop_entry_text(executable);
  if (!entry) {
    std::cerr << "vyr: " << entry.error() << '\n';
    return RegistrationOutcome::Failed;
  }
  const fs::path dir = user_applications_dir();
  std::error_code ec;
  // The error code keeps this from throwing; a folder that could not be created surfaces as the
  // write's failure below.
  fs::create_directories(dir, ec);
  if (auto written = write_file_atomic(dir / "vyr.desktop", *entry); !written) {
    std::cerr << "vyr: " << written.error() << '\n';
    return RegistrationOutcome::Failed;
  }
  // By now the entry is on disk, and it stays there when either LaunchFailed return is taken.
  if (!find_executable("xdg-mime")) return RegistrationOutcome::LaunchFailed;
  std::vector<std::string> argv = {"xdg-mime", "default", "vyr.desktop"};
  argv.insert(argv.end(), kMimeTypes.begin(), kMimeTypes.end());
  auto child = spawn({.argv = std::move(argv), .stdin_mode = Stdio::Null});
  if (!child) return RegistrationOutcome::LaunchFailed;
  auto status = child->wait();
  // A failed wait and an unsuccessful exit both count as Failed; LaunchFailed is kept for a
  // command that never started.
  return status && status->success() ? RegistrationOutcome::Registered : RegistrationOutcome::Failed;
}

}  // namespace vyr
