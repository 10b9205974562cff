#pragma once

#include <SDL.h>

namespace vyr::ui {

// How a window draws. Where the X server offers no direct rendering, GL would be Mesa's software rasteriser
// anyway, slower to start and no faster to draw than SDL's software renderer drawing into the window surface,
// which also redraws only what changed. VYR_RENDERER=gl or VYR_RENDERER=software overrides the choice, for
// measuring one path against the other.
enum class RenderPath { Gpu, Software };

// For `window`, made but not yet drawn into.
RenderPath choose_render_path(SDL_Window* window);

// Whether the GL driver is worth loading ahead, before the video starts: a GPU device node exists (or GL was
// asked for), so a window may well draw through GL.
bool gl_likely();

}  // namespace vyr::ui
