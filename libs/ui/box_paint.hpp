#pragma once

#include "ui/geometry.hpp"
#include "ui/style.hpp"

namespace vyr::ui {

class Window;

// The box an element's style asks for, under its content: shadows, then background and borders.
void paint_box(const Style& style, Bounds bounds, Window& window);

}  // namespace vyr::ui
