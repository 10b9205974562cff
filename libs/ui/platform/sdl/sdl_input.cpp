/*
 * Turns raw SDL events into calls on a Window: keystrokes, typed and composed text, pointer and
 * wheel events, and file drops. One switch in the translator sends each event either to a helper
 * method or straight to a dispatch call, and the free functions do the stateless conversions of
 * keys, modifiers and text offsets. Two things outlive a single call: the current series of
 * clicks, and the files and position of a drop in progress. Events must therefore arrive in SDL's
 * order, a press before its release and a drop's files before its completion.
 */
#include "ui/platform/sdl/sdl_input.hpp"

#include <cmath>

#include "ui/window.hpp"

namespace vyr::ui {
namespace {

// Encodes one code point as UTF-8, six bits to each continuation byte. For 0xe9, the lead byte is
// 0xc0 | 3 = 0xc3 and the next is 0x80 | 0x29 = 0xa9.
std::string utf8_of(uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
  return out;
}

std::optional<MouseButton> button_from_sdl(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return MouseButton::Primary;
    case SDL_BUTTON_RIGHT: return MouseButton::Secondary;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    case SDL_BUTTON_X1: return MouseButton::Back;
    case SDL_BUTTON_X2: return MouseButton::Forward;
    default: return std::nullopt;
  }
}

// A move reports one button at most: with left and right both held, the order of the tests makes
// it Primary.
std::optional<MouseButton> held_button(uint32_t state) {
  if (state & SDL_BUTTON_LMASK) return MouseButton::Primary;
  if (state & SDL_BUTTON_RMASK) return MouseButton::Secondary;
  if (state & SDL_BUTTON_MMASK) return MouseButton::Middle;
  return std::nullopt;
}

// Mouse events carry no modifiers of their own, so the keyboard state is read while the event is
// handled. Keystrokes use the state stored in their keysym instead.
Modifiers current_modifiers() { return modifiers_from_sdl(static_cast<uint16_t>(SDL_GetModState())); }

}  // namespace

Modifiers modifiers_from_sdl(uint16_t mod) {
  Modifiers m;
  // Each KMOD mask covers the left and the right key, so either one sets the flag. Caps Lock and
  // Num Lock are dropped.
  m.platform = (mod & KMOD_CTRL) != 0;
  m.control = (mod & KMOD_GUI) != 0;
  m.alt = (mod & KMOD_ALT) != 0;
  m.shift = (mod & KMOD_SHIFT) != 0;
  return m;
}

std::optional<std::string> key_name_from_sdl(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return "enter";
    case SDLK_ESCAPE: return "escape";
    case SDLK_BACKSPACE: return "backspace";
    case SDLK_TAB: return "tab";
    case SDLK_SPACE: return "space";
    case SDLK_DELETE: return "delete";
    case SDLK_INSERT: return "insert";
    case SDLK_HOME: return "home";
    case SDLK_END: return "end";
    case SDLK_PAGEUP: return "pageup";
    case SDLK_PAGEDOWN: return "pagedown";
    case SDLK_LEFT: return "left";
    case SDLK_RIGHT: return "right";
    case SDLK_UP: return "up";
    case SDLK_DOWN: return "down";
    case SDLK_MENU:
    case SDLK_APPLICATION: return "menu";
    default: break;
  }
  // Relies on SDL numbering these keys in sequence: SDLK_F5 - SDLK_F1 + 1 gives "f5". F13 to F24
  // form a separate run, hence the second test.
  if (key >= SDLK_F1 && key <= SDLK_F12) return "f" + std::to_string(key - SDLK_F1 + 1);
  if (key >= SDLK_F13 && key <= SDLK_F24) return "f" + std::to_string(key - SDLK_F13 + 13);
  // Keycodes without the scancode bit are the characters the keys type, unshifted.
  if ((key & SDLK_SCANCODE_MASK) == 0 && key > 0x20 && key != 0x7f) {
    auto cp = static_cast<uint32_t>(key);
    if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
    return utf8_of(cp);
  }
  return std::nullopt;
}

std::optional<Keystroke> keystroke_from_sdl(const SDL_Keysym& keysym) {
  auto name = key_name_from_sdl(keysym.sym);
  if (!name) return std::nullopt;
  return Keystroke{std::move(*name), modifiers_from_sdl(keysym.mod)};
}

std::string printable_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    // Works byte by byte, yet keeps UTF-8 whole: every byte of a multi-byte character is 0x80 or
    // above and passes.
    if (u >= 0x20 && u != 0x7f) out += c;
  }
  return out;
}

Utf16Range utf16_range_of_code_points(std::string_view text, size_t start, size_t length) {
  // UTF-16 units before the first `count` code points (all of them when the text is shorter).
  auto units_before = [text](size_t count) {
    size_t units = 0;
    for (size_t i = 0, cp = 0; i < text.size() && cp < count; ++cp) {
      auto lead = static_cast<unsigned char>(text[i]);
      // The lead byte alone gives the sequence length. Only four-byte sequences lie beyond U+FFFF
      // and need a surrogate pair, so they count as two units.
      size_t bytes = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
      units += bytes == 4 ? 2 : 1;
      i += bytes;
    }
    return units;
  };
  // The second value is an end, not a length. In "a😀b", start 1 and length 1 give 1 and 3, since
  // the emoji takes two units.
  return {units_before(start), units_before(start + length)};
}

void SdlInputTranslator::translate(const SDL_Event& event, Window& window, float scale) {
  auto at = [scale](float x, float y) { return Point{x / scale, y / scale}; };
  switch (event.type) {
    case SDL_KEYDOWN: return key_down(event.key, window);
    case SDL_TEXTINPUT: {
      std::string text = printable_text(event.text.text);
      if (!text.empty()) window.dispatch_text_input(text);
      return;
    }
    case SDL_TEXTEDITING: {
      const auto& e = event.edit;
      if (e.text[0] == '\0') {
        // The composition was cancelled or is about to be committed: remove the marked text.
        window.dispatch_ime_compose("", std::nullopt);
        window.dispatch_ime_unmark();
        return;
      }
      // A negative length is treated as zero, which leaves a bare caret at the start; cast
      // directly, it would become a huge count.
      window.dispatch_ime_compose(e.text, utf16_range_of_code_points(e.text, static_cast<size_t>(e.start),
                                                                     static_cast<size_t>(std::max(e.length, 0))));
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return mouse_button(event.button, window, scale);
    case SDL_MOUSEMOTION:
      window.dispatch_mouse(MouseMoveEvent{at(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)),
                                           held_button(event.motion.state), current_modifiers()});
      return;
    case SDL_MOUSEWHEEL: return wheel(event.wheel, window, scale);
    case SDL_DROPBEGIN:
      dropped_.clear();
      return;
    case SDL_DROPFILE: {
      // The path is copied here because the caller frees SDL's string once translate returns.
      std::string path = event.drop.file ? event.drop.file : "";
      if (!path.empty()) dropped_.emplace_back(std::move(path));
      // File events carry no position, so the pointer is asked once, at the first file, and later
      // files of the same drop keep that point.
      if (!drop_position_) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        drop_position_ = at(static_cast<float>(x), static_cast<float>(y));
      }
      return;
    }
    case SDL_DROPCOMPLETE:
      if (!dropped_.empty()) window.dispatch_drop({drop_position_.value_or(window.mouse_position()), std::move(dropped_)});
      // A moved-from vector has no guaranteed contents, so it is cleared before the next drop.
      dropped_.clear();
      drop_position_.reset();
      return;
    default: return;
  }
}

void SdlInputTranslator::key_down(const SDL_KeyboardEvent& e, Window& window) {
  auto stroke = keystroke_from_sdl(e.keysym);
  if (stroke) window.dispatch_key_down({std::move(*stroke), e.repeat != 0});
}

void SdlInputTranslator::mouse_button(const SDL_MouseButtonEvent& e, Window& window, float scale) {
  if (e.which == SDL_TOUCH_MOUSEID) return;  // touches arrive as their own events
  auto button = button_from_sdl(e.button);
  // Leaving before click_count keeps an unmapped button from breaking the current click series.
  if (!button) return;
  Point p{static_cast<float>(e.x) / scale, static_cast<float>(e.y) / scale};
  uint32_t clicks = click_count(e, p);
  if (e.type == SDL_MOUSEBUTTONDOWN) {
    window.dispatch_mouse(MouseDownEvent{p, *button, clicks, current_modifiers()});
  } else {
    window.dispatch_mouse(MouseUpEvent{p, *button, clicks, current_modifiers()});
  }
}

// SDL's count decides the timing; the distance is checked here. A release carries its press's count.
uint32_t SdlInputTranslator::click_count(const SDL_MouseButtonEvent& e, Point p) {
  uint32_t sdl_count = std::max<uint32_t>(e.clicks, 1);
  if (e.type != SDL_MOUSEBUTTONDOWN) return clicks_ && clicks_->button == e.button ? clicks_->count : sdl_count;
  // Measured in logical px from the first press, not the latest, so a series cannot creep along.
  // With quick presses at x = 10, 13 and 15, the second counts 2, but the third is 5 away and
  // starts again at 1.
  bool near = clicks_ && clicks_->button == e.button && std::abs(p.x - clicks_->first.x) <= kMultiClickSlop &&
              std::abs(p.y - clicks_->first.y) <= kMultiClickSlop;
  if (sdl_count > 1 && near) {
    ++clicks_->count;
  } else {
    // A series seen from its first press starts at 1; SDL's own count stands only for presses before any.
    clicks_ = ClickSeries{e.button, p, clicks_ ? 1 : sdl_count};
  }
  return clicks_->count;
}

void SdlInputTranslator::wheel(const SDL_MouseWheelEvent& e, Window& window, float scale) {
  float flip = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
  // SDL's x grows to the right; the framework's delta moves the content, so right scrolls are negative.
  Point precise{-e.preciseX * flip, e.preciseY * flip};
  // One fractional axis is enough to send both as pixels. A vertical step of 1 goes out in lines,
  // 0.5 as half of kScrollLineHeight.
  bool whole_steps = precise.x == std::trunc(precise.x) && precise.y == std::trunc(precise.y);
  ScrollDelta delta;
  if (whole_steps) {
    // A wheel's notches; Linux toolkits scroll three lines a notch.
    delta = {ScrollDelta::Unit::Lines, {precise.x * kWheelLinesPerNotch, precise.y * kWheelLinesPerNotch}};
  } else {
    delta = {ScrollDelta::Unit::Pixels, {precise.x * kScrollLineHeight, precise.y * kScrollLineHeight}};
  }
  Point p{static_cast<float>(e.mouseX) / scale, static_cast<float>(e.mouseY) / scale};
  window.dispatch_mouse(ScrollWheelEvent{p, delta, current_modifiers()});
}

}  // namespace vyr::ui
