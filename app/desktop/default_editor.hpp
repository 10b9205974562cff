#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace vyr {

// Content types vyr takes as the desktop's default editor: plain text, source code, CSS,
// Markdown, JavaScript, Python, shell scripts, JSON, YAML and TOML as this system's MIME
// database names them. TypeScript has no type of its own here (".ts" belongs to MPEG video
// and Qt translations), so none is claimed for it.
std::span<const std::string_view> default_editor_mime_types();

// $XDG_DATA_HOME/applications when that is absolute, else <home>/.local/share/applications.
std::filesystem::path user_applications_dir();

// The vyr.desktop entry starting `executable` with the files handed to it. Fails for a path
// that no Exec line can carry (a line break).
std::expected<std::string, std::string> desktop_entry_text(const std::filesystem::path& executable);

enum class RegistrationOutcome { Registered, LaunchFailed, Failed };

// Writes vyr.desktop into the user's applications folder, then runs
// `xdg-mime default vyr.desktop TYPE...`. Blocks; run it off the UI thread.
RegistrationOutcome register_default_editor(const std::filesystem::path& executable);

}  // namespace vyr
