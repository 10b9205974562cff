#pragma once

// The colours of what the framework draws by itself inside a window: the menu bar with its
// drop-downs and the prompt sheet. The application hands them over from its theme (the framework
// has none); until it does they are a light set.

#include "ui/color.hpp"

namespace vyr::ui {

struct ChromeStyle {
  Hsla bar = hsla_from_rgb(0xf3f3f3);            // the menu bar
  Hsla surface = hsla_from_rgb(0xffffff);        // drop-downs and the prompt card
  Hsla text = hsla_from_rgb(0x1f1f1f);
  Hsla muted = hsla_from_rgb(0x6e6e6e);          // key hints
  Hsla highlight = hsla_from_rgb(0xdde6f7);      // a menu title or item under the pointer or the keys
  Hsla border = hsla_from_rgba(0x00000026);      // outlines and separators
  Hsla button = hsla_from_rgb(0xffffff);         // a prompt's other answers
  Hsla button_hover = hsla_from_rgb(0xf0f0f0);
  Hsla accent = hsla_from_rgb(0x2f6fde);         // a prompt's default answer
  Hsla accent_hover = hsla_from_rgb(0x2a62c4);
  Hsla on_accent = hsla_from_rgb(0xffffff);
  Hsla warning = hsla_from_rgb(0x8a4b00);        // a warning's or a critical prompt's message
  Hsla critical = hsla_from_rgb(0xb3261e);
  Hsla shadow = hsla_from_rgba(0x00000040);
  Hsla scrim = hsla_from_rgba(0x00000038);       // over the window behind a prompt
};

}  // namespace vyr::ui
