/*
 * Writes the settings back to config.toml. save_settings creates the folder, sets aside an
 * existing file that does not load, then replaces config.toml; a failed step stops the rest, so a
 * broken file is not overwritten before it has been kept. save_settings_or_warn wraps this and
 * uses process-wide state to hold back repeats of the same failure.
 */
#include <iostream>
#include <mutex>

#include "base/atomic_write.hpp"
#include "settings/config_dir.hpp"
#include "settings/file_text.hpp"
#include "settings/settings.hpp"
#include "settings/toml_text.hpp"

namespace vyr {
namespace {

void add_key(std::string& out, std::string_view key, const std::string& value) {
  out.append(key).append(" = ").append(value).append("\n");
}

// The loader accepts only TOML booleans, so the words are needed; 1 or 0 would be refused as
// integers.
std::string toml_bool(bool value) { return value ? "true" : "false"; }

// A config.toml that fails to load would be lost at the first save; keep it beside.
std::expected<void, std::string> keep_broken_config(const std::filesystem::path& config) {
  // A missing file also reads successfully, as defaults, so a first save makes no backup.
  if (read_settings(config)) return {};
  auto backup = config;
  // Appends to the file name itself, giving config.toml.bak; `/=` would add a path component
  // instead.
  backup += ".bak";
  // Text that is bad TOML, has wrong types or is not UTF-8 can still be copied byte for byte.
  if (auto bytes = read_file_bytes(config)) {
    auto written = write_file_atomic(backup, *bytes);
    if (!written) return std::unexpected("failed to keep " + backup.string() + ": " + written.error());
    return {};
  }
  // Not even readable as bytes: move it aside instead of copying.
  std::error_code ec;
  // Renaming needs no read access to the file, and replaces an earlier backup file.
  std::filesystem::rename(config, backup, ec);
  if (ec) return std::unexpected("failed to keep " + backup.string() + ": " + ec.message());
  return {};
}

}  // namespace

// Table and key names must match the loader's field lists, which ignore unknown keys without an
// error.
std::string settings_to_toml(const Settings& s) {
  std::string out = "[window]\n";
  add_key(out, "width", toml_float(s.window.width));
  add_key(out, "height", toml_float(s.window.height));
  add_key(out, "resizable", toml_bool(s.window.resizable));
  out += "\n[ui]\n";
  add_key(out, "tree_width", toml_float(s.ui.tree_width));
  add_key(out, "right_width", toml_float(s.ui.right_width));
  add_key(out, "theme", toml_string(s.ui.theme));
  out += "\n[editor]\n";
  add_key(out, "inline_blame", toml_bool(s.editor.inline_blame));
  add_key(out, "soft_wrap", toml_bool(s.editor.soft_wrap));
  add_key(out, "show_minimap", toml_bool(s.editor.show_minimap));
  add_key(out, "search_exclude_glob", toml_string(s.editor.search_exclude_glob));
  return out;
}

std::expected<void, std::string> save_settings(const Settings& settings) {
  const auto dir = config_dir();
  if (auto created = create_folder(dir); !created) return created;
  const auto path = dir / "config.toml";
  if (auto kept = keep_broken_config(path); !kept) return kept;
  auto written = write_file_atomic(path, settings_to_toml(settings));
  if (!written) return std::unexpected("failed to write " + path.string() + ": " + written.error());
  return {};
}

std::optional<std::string> save_settings_or_warn(const Settings& settings) {
  // Every keystroke in the glob field saves: the same failure is told once, until a save works.
  static std::mutex mutex;
  // Shared by every caller in the process, so a failure told in one window is not repeated in
  // another.
  static std::string last_told;
  // Saving runs before the lock is taken; the mutex guards only last_told.
  auto saved = save_settings(settings);
  std::scoped_lock lock(mutex);
  if (saved) {
    last_told.clear();
    return std::nullopt;
  }
  // Only the latest text is remembered: failures A, A, B, A are told as A, B, A.
  if (saved.error() == last_told) return std::nullopt;
  last_told = saved.error();
  std::cerr << "vyr: cannot save settings: " << last_told << '\n';
  return last_told;
}

}  // namespace vyr
