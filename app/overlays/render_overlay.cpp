/*
 * Hands the root and a canvas to the overlay the root holds, and returns nothing when that
 * alternative has no matching render.
 */
#include "overlays/render_overlay.hpp"

#include <algorithm>

#include "app_root/app_root.hpp"

namespace vyr {

std::optional<ui::AnyElement> render_overlay(AppRoot& root, ui::Window& window) {
  // A viewport of 800 leaves 708; one of 60 gives 0, not -32.
  const OverlayCanvas canvas{.window = window, .height = std::max(window.viewport_size().height - 92, 0.0f)};
  return std::visit(
      [&](const auto& overlay) -> std::optional<ui::AnyElement> {
        if constexpr (requires { overlay.render(root, canvas); }) {
          return overlay.render(root, canvas);
        } else {
          return std::nullopt;
        }
      },
      root.overlay);
}

}  // namespace vyr
