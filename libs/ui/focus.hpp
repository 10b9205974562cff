#pragma once

#include <cstdint>

namespace vyr::ui {

// Names a focusable element; made by Window::focus_handle and tracked by a div with track_focus.
struct FocusHandle {
  uint64_t id = 0;
  friend bool operator==(const FocusHandle&, const FocusHandle&) = default;
};

}  // namespace vyr::ui
