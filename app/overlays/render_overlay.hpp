#pragma once

#include <optional>

#include "ui/element.hpp"
#include "ui/geometry.hpp"
#include "ui/window.hpp"

namespace vyr {

class AppRoot;

// The shown overlay's element, which the root render puts over everything else. Nothing for
// no overlay and for the branch picker and the settings panel, which bring their own panels.
// `hover_anchor` is the window point the hover card hangs from. Drawing changes no field of
// the root; its listeners reach the root through a weak handle.
std::optional<ui::AnyElement> render_overlay(AppRoot& root, ui::Window& window, ui::Point hover_anchor);

}  // namespace vyr
