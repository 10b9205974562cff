#pragma once

#include <optional>

#include "ui/element.hpp"
#include "ui/window.hpp"

namespace vyr {

class AppRoot;

// The shown overlay's element, which the root render puts over everything else; nothing without
// one. Drawing changes no field of the root; its listeners reach the root through a weak handle.
std::optional<ui::AnyElement> render_overlay(AppRoot& root, ui::Window& window);

}  // namespace vyr
