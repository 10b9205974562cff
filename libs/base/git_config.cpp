/*
 * Finds the user's excludes file by reading one setting from up to two git config files. Each
 * file's text has its continuation lines joined first, is then walked line by line while the
 * current section is remembered, and the raw value is unquoted last. The result of the second file
 * replaces that of the first, and a default path is used when neither has the setting.
 */
#include "base/git_config.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/read_file.hpp"

namespace vyr {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// A value as git reads it: quotes group, backslash escapes, "#" or ";" start a comment,
// unquoted white space at the ends goes. Continuation lines were joined already.
std::string config_value(std::string_view raw) {
  std::string out;
  bool quoted = false;
  std::size_t kept = 0;  // length without trailing unquoted white space
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '"') {
      // A quote mark adds nothing itself but fixes what came before it, so white space between a
      // word and a following quoted part survives the final resize.
      quoted = !quoted;
      kept = out.size();
    } else if (c == '\\' && i + 1 < raw.size()) {
      const char e = raw[++i];
      out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'b' ? '\b' : e;
      kept = out.size();
    } else if (!quoted && (c == '#' || c == ';')) {
      break;
    } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty()) out += c;
    } else {
      out += c;
      kept = out.size();
    }
  }
  // For the raw value "a b  # note", out has grown to "a b  " when the comment starts but kept is
  // 3, so "a b" remains.
  out.resize(kept);
  return out;
}

std::string joined_lines(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both characters of the pair are dropped, so "ab\" followed by a line "cd" reads as "abcd".
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
    } else if (text[i] != '\r') {
      out += text[i];
    }
  }
  return out;
}

std::optional<std::filesystem::path> setting_in_file(const std::filesystem::path& file) {
  auto text = read_file_at(AT_FDCWD, file.c_str());
  // A read error and an empty result both count as no setting, so the caller goes on to its next
  // source.
  if (!text || !*text) return std::nullopt;
  auto value = excludes_file_setting(**text);
  if (!value) return std::nullopt;
  return std::filesystem::path(*value);
}

}  // namespace

GitUserEnv GitUserEnv::from_process() {
  const char* home = std::getenv("HOME");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  return {home ? home : "", xdg ? xdg : ""};
}

std::optional<std::string> excludes_file_setting(std::string_view config_text) {
  const std::string text = joined_lines(config_text);
  std::string_view rest = text;
  std::string section;
  std::optional<std::string> found;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = trim(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (line.starts_with('[')) {
      const auto close = line.find(']');
      if (close == std::string_view::npos) continue;
      // A subsection ([core "x"]) makes the section name differ from plain "core".
      section = lower(trim(line.substr(1, close - 1)));
      line = trim(line.substr(close + 1));
    }
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;  // a bare key is a boolean, never a path
    // The loop runs on after a hit so that a later line overrides an earlier one. Section and key
    // are compared in lower case because git ignores case in both; a key before the first header
    // has an empty section and cannot match.
    if (section == "core" && lower(trim(line.substr(0, eq))) == "excludesfile")
      found = config_value(trim(line.substr(eq + 1)));
  }
  return found;
}

std::optional<std::filesystem::path> global_excludes_file(const GitUserEnv& env) {
  if (env.home.empty() && env.xdg_config_home.empty()) return std::nullopt;
  const std::filesystem::path home = env.home;
  const std::filesystem::path xdg_git =
      env.xdg_config_home.empty() ? home / ".config/git" : std::filesystem::path(env.xdg_config_home) / "git";
  // Later files win, as in git: the XDG config first, then ~/.gitconfig.
  std::optional<std::filesystem::path> setting = setting_in_file(xdg_git / "config");
  // With an empty home the joined path would be a relative ".gitconfig", read from the working
  // folder.
  if (!env.home.empty())
    if (auto own = setting_in_file(home / ".gitconfig")) setting = std::move(own);
  // A setting with an empty value is still a setting: it is returned as an empty path, without
  // falling back to the default.
  if (!setting) return xdg_git / "ignore";
  const std::string text = setting->string();
  // Both characters of "~/" are cut, because joining an absolute path such as "/x" to home would
  // discard home.
  if (text.starts_with("~/") && !env.home.empty()) return home / text.substr(2);
  return setting;
}

}  // namespace vyr
