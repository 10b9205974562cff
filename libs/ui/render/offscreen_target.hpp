#pragma once

#include <expected>
#include <string>

#include "ui/color.hpp"
#include "ui/render/rgba_image.hpp"
#include "ui/render/sdl_handles.hpp"

namespace vyr::ui {

// An SDL software renderer drawing into a surface in memory: needs no display, so headless windows and
// tests get real pixels from the same Renderer a window uses.
class OffscreenRenderTarget {
 public:
  static std::expected<OffscreenRenderTarget, std::string> create(int width, int height);

  SDL_Renderer* renderer() const { return renderer_.get(); }
  int width() const { return surface_->w; }
  int height() const { return surface_->h; }

  // Replaces every pixel with `color` (no blending).
  void clear(Rgba8 color);
  RgbaImage read_pixels() const;

 private:
  OffscreenRenderTarget(SdlSurface surface, SdlRenderer renderer)
      : surface_(std::move(surface)), renderer_(std::move(renderer)) {}

  SdlSurface surface_;  // declared first: the renderer draws into it and goes first
  SdlRenderer renderer_;
};

}  // namespace vyr::ui
