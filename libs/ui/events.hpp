#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "ui/geometry.hpp"
#include "ui/keystroke.hpp"

namespace vyr::ui {

enum class MouseButton : uint8_t { Primary, Secondary, Middle, Back, Forward };

// Wheel lines are this many px, everywhere in the framework.
inline constexpr float kScrollLineHeight = 18;
// Lines one notch of a mouse wheel scrolls.
inline constexpr float kWheelLinesPerNotch = 3;

struct MouseDownEvent {
  Point position;
  MouseButton button = MouseButton::Primary;
  uint32_t click_count = 1;
  Modifiers modifiers;
};

struct MouseUpEvent {
  Point position;
  MouseButton button = MouseButton::Primary;
  uint32_t click_count = 1;
  Modifiers modifiers;
};

struct MouseMoveEvent {
  Point position;
  std::optional<MouseButton> pressed_button;
  Modifiers modifiers;
};

// Positive y moves the content down (towards the top of the document).
struct ScrollDelta {
  enum class Unit : uint8_t { Lines, Pixels };
  Unit unit = Unit::Pixels;
  Point delta;
  Point pixels() const {
    return unit == Unit::Lines ? Point{delta.x * kScrollLineHeight, delta.y * kScrollLineHeight} : delta;
  }
};

struct ScrollWheelEvent {
  Point position;
  ScrollDelta delta;
  Modifiers modifiers;
};

using MouseEvent = std::variant<MouseDownEvent, MouseUpEvent, MouseMoveEvent, ScrollWheelEvent>;

// A press and the release that followed on the same element.
struct ClickEvent {
  MouseDownEvent down;
  MouseUpEvent up;
  bool is_secondary() const { return down.button == MouseButton::Secondary && up.button == MouseButton::Secondary; }
};

struct KeyDownEvent {
  Keystroke keystroke;
  bool is_held = false;
};

struct DropEvent {
  Point position;
  std::vector<std::filesystem::path> paths;
};

template <typename T>
struct DragMoveEvent {
  MouseMoveEvent event;
  Bounds bounds;  // of the element that registered the listener
  const T& payload;
};

}  // namespace vyr::ui
