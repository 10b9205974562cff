#pragma once

// SDL events to the framework's input: keystrokes with this desktop's modifier mapping (Ctrl is
// "cmd", Super is "ctrl", Alt is "alt"), typed and composed text, pointer buttons with click
// counts, wheel steps and precise scrolling, and file drops gathered into one drop each.
// Needs no display: tests feed it events made by hand.

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/events.hpp"
#include "ui/input_handler.hpp"
#include "ui/keystroke.hpp"

namespace vyr::ui {

class Window;

Modifiers modifiers_from_sdl(uint16_t mod);
// The framework's key name ("a", "enter", "f5", ","), none for modifier keys on their own.
std::optional<std::string> key_name_from_sdl(SDL_Keycode key);
std::optional<Keystroke> keystroke_from_sdl(const SDL_Keysym& keysym);

// Text with its control characters removed: those are never typed.
std::string printable_text(std::string_view text);

// How far (logical px) a press may land from the first of a series and still count as its
// next click, as desktops allow.
inline constexpr float kMultiClickSlop = 4.0f;

// SDL's composition cursor counts code points; the input handler counts UTF-16 units.
Utf16Range utf16_range_of_code_points(std::string_view text, size_t start, size_t length);

// Translates one window's events. Positions arrive in window coordinates and are divided by
// `content_scale` to reach the framework's logical px.
class SdlInputTranslator {
 public:
  void translate(const SDL_Event& event, Window& window, float content_scale = 1);

 private:
  void key_down(const SDL_KeyboardEvent& e, Window& window);
  void mouse_button(const SDL_MouseButtonEvent& e, Window& window, float scale);
  uint32_t click_count(const SDL_MouseButtonEvent& e, Point p);
  void wheel(const SDL_MouseWheelEvent& e, Window& window, float scale);

  // The presses counted as one multi-click: SDL counts presses up to 32 px apart, more than a
  // row of text, so a press repeats the click only near the series' first press.
  struct ClickSeries {
    uint8_t button = 0;
    Point first;
    uint32_t count = 1;
  };
  std::optional<ClickSeries> clicks_;

  std::vector<std::filesystem::path> dropped_;
  std::optional<Point> drop_position_;
};

}  // namespace vyr::ui
