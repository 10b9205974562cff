#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vyr {

struct WindowSettings {
  float width = 1360.0f;
  float height = 860.0f;
  bool resizable = true;
  friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

struct UiSettings {
  float tree_width = 244.0f;
  float right_width = 300.0f;
  std::string theme = "light";
  friend bool operator==(const UiSettings&, const UiSettings&) = default;
};

struct EditorSettings {
  bool inline_blame = false;
  bool soft_wrap = true;
  bool show_minimap = true;
  std::string search_exclude_glob = "target/**";
  friend bool operator==(const EditorSettings&, const EditorSettings&) = default;
};

// The user's preferences, the three tables of config.toml. Default-constructed = defaults.
struct Settings {
  WindowSettings window;
  UiSettings ui;
  EditorSettings editor;
  friend bool operator==(const Settings&, const Settings&) = default;
};

// The explorer's own drag range; a loaded tree_width is kept inside it.
inline constexpr float kMinTreeWidth = 160.0f;
inline constexpr float kMaxTreeWidth = 640.0f;

struct SettingsError {
  enum class Kind { Read, Parse };
  Kind kind = Kind::Read;
  std::filesystem::path path;
  std::string detail;  // the I/O or TOML error's text

  // "failed to read {path}: {detail}" or "failed to parse {path}: {detail}".
  std::string message() const;
};

// True when `theme` is "dark" in any ASCII case.
bool is_dark_theme(std::string_view theme);

// Reads one config file: a missing file gives the defaults; a file that cannot be read or is
// not valid (wrong types included) gives an error and nothing of it is kept. Sizes that are
// not finite or not positive take their defaults.
std::expected<Settings, SettingsError> read_settings(const std::filesystem::path& path);

struct StartupSettings {
  Settings settings;
  std::optional<SettingsError> error;  // for the caller to report; defaults are in use
};

// The start-up load from config_path(). Never writes anything.
StartupSettings load_settings();

// The whole record as config.toml text: tables window, ui, editor, keys in field order.
std::string settings_to_toml(const Settings& settings);

// Writes config_path() whole and atomically, creating its folder. A config.toml that does
// not read back as valid is first kept as config.toml.bak. The error text is for the user.
std::expected<void, std::string> save_settings(const Settings& settings);

// save_settings for a window's own change, which stays in memory either way. Returns the
// failure for the window to show: none when the save worked or failed as the last one did (a
// failure repeated with the same text is told once, until a save succeeds). A failure told is
// also one "vyr: cannot save settings: …" line on standard error.
[[nodiscard]] std::optional<std::string> save_settings_or_warn(const Settings& settings);

// The text of a config.toml as a record, after the same checks as read_settings; the error is
// the TOML reader's or the type check's text.
std::expected<Settings, std::string> parse_settings(std::string_view text);

}  // namespace vyr
