#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vyr::ui {

struct Modifiers {
  bool control = false;
  bool alt = false;
  bool shift = false;
  bool platform = false;  // "cmd": the Ctrl key on Linux
  bool function = false;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
  bool any() const { return control || alt || shift || platform || function; }
};

// A key press: a lower-case key name ("escape", "f12", "p", ",") and the modifiers held.
struct Keystroke {
  std::string key;
  Modifiers modifiers;
  friend bool operator==(const Keystroke&, const Keystroke&) = default;

  // "cmd-shift-p", in the same notation the parser reads.
  std::string to_string() const;
};

// Parses "cmd-shift-p", "ctrl-.", "shift-f12", "cmd--": modifiers joined to the key by "-".
// Modifier names: cmd (platform), ctrl, alt, shift, fn (function).
std::expected<Keystroke, std::string> parse_keystroke(std::string_view text);

// How a key is written for the user on this desktop: "Ctrl+Shift+D", "Ctrl+Alt+B", "Shift+F12",
// "Super+A". The platform modifier is the Ctrl key, the control modifier the Super key.
std::string keystroke_hint(const Keystroke& stroke);

}  // namespace vyr::ui
