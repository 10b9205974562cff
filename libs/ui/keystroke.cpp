/*
 * Turns text into keystrokes and keystrokes back into text. The parser peels modifiers off at each
 * dash until the key is left, lower-casing names and key so that equal strokes compare equal. Two
 * writers go the other way: one in the parser's notation, one with labels for the user.
 */
#include "ui/keystroke.hpp"

#include <array>
#include <cctype>
#include <utility>

namespace vyr::ui {
namespace {

bool set_modifier(Modifiers& m, std::string_view name) {
  if (name == "cmd") m.platform = true;
  else if (name == "ctrl") m.control = true;
  else if (name == "alt") m.alt = true;
  else if (name == "shift") m.shift = true;
  else if (name == "fn") m.function = true;
  else return false;
  return true;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast matters: std::tolower is undefined for negative values, which a plain char above 127
  // can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Keys whose names are words, as keyboards label them.
std::string key_name(const std::string& key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kNames = {{
      {"enter", "Enter"},
      {"escape", "Esc"},
      {"backspace", "Backspace"},
      {"delete", "Delete"},
      {"tab", "Tab"},
      {"space", "Space"},
      {"up", "Up"},
      {"down", "Down"},
      {"left", "Left"},
      {"right", "Right"},
      {"pageup", "PageUp"},
      {"pagedown", "PageDown"},
      {"home", "Home"},
      {"end", "End"},
  }};
  for (auto [name, shown] : kNames) {
    if (key == name) return std::string(shown);
  }
  std::string out = key;
  // Single chars and function keys are upper-cased whole ("p" to "P", "f12" to "F12"); other words
  // get only a capital first letter.
  if (out.size() == 1 || (out.size() <= 3 && out[0] == 'f' && std::isdigit(static_cast<unsigned char>(out[1])))) {
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  } else if (!out.empty() && std::isalpha(static_cast<unsigned char>(out[0]))) {
    out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  }
  return out;
}

}  // namespace

std::string keystroke_hint(const Keystroke& stroke) {
  std::string out;
  if (stroke.modifiers.control) out += "Super+";
  if (stroke.modifiers.platform) out += "Ctrl+";
  if (stroke.modifiers.alt) out += "Alt+";
  if (stroke.modifiers.shift) out += "Shift+";
  if (stroke.modifiers.function) out += "Fn+";
  return out + key_name(stroke.key);
}

// Modifiers come out in a fixed order, whatever order they were typed in: "cmd-shift-p" is written
// "shift-cmd-p", which parses to an equal stroke.
std::string Keystroke::to_string() const {
  std::string out;
  if (modifiers.control) out += "ctrl-";
  if (modifiers.alt) out += "alt-";
  if (modifiers.shift) out += "shift-";
  if (modifiers.platform) out += "cmd-";
  if (modifiers.function) out += "fn-";
  return out + key;
}

std::expected<Keystroke, std::string> parse_keystroke(std::string_view text) {
  Keystroke stroke;
  size_t start = 0;
  while (true) {
    // In "cmd--" the first dash, at 3, ends the modifier and moves start to 4; the next dash is at
    // start, so the rest, "-", is the key.
    size_t dash = text.find('-', start);
    // A dash that is the last char (or stands alone) is the key itself, as in "cmd--".
    if (dash == std::string_view::npos || dash == start) {
      std::string_view key = text.substr(start);
      // Reached only for empty text, as a trailing separator is caught below.
      if (key.empty()) return std::unexpected("empty key in keystroke \"" + std::string(text) + "\"");
      stroke.key = lower(key);
      return stroke;
    }
    // "cmd-" ends right after its separator, so no key follows.
    if (dash + 1 == text.size()) return std::unexpected("empty key in keystroke \"" + std::string(text) + "\"");
    std::string_view name = text.substr(start, dash - start);
    if (!set_modifier(stroke.modifiers, lower(name))) {
      return std::unexpected("unknown modifier \"" + std::string(name) + "\" in \"" + std::string(text) + "\"");
    }
    start = dash + 1;
  }
}

}  // namespace vyr::ui
