/*
 * Sets up a software renderer over an in-memory surface, wipes it to one colour and copies the
 * result out as RGBA bytes.
 */
#include "ui/render/offscreen_target.hpp"

namespace vyr::ui {

std::expected<OffscreenRenderTarget, std::string> OffscreenRenderTarget::create(int width, int height) {
  if (width <= 0 || height <= 0) return std::unexpected("offscreen target needs a positive size");
  SdlSurface surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!surface) return std::unexpected(std::string("cannot create surface: ") + SDL_GetError());
  // The renderer draws straight into this surface's memory, so both handles move into the result
  // together.
  SdlRenderer renderer(SDL_CreateSoftwareRenderer(surface.get()));
  if (!renderer) return std::unexpected(std::string("cannot create software renderer: ") + SDL_GetError());
  return OffscreenRenderTarget(std::move(surface), std::move(renderer));
}

void OffscreenRenderTarget::clear(Rgba8 color) {
  // The clip, blend mode and draw colour set here stay on the renderer afterwards.
  SDL_RenderSetClipRect(renderer(), nullptr);
  SDL_SetRenderDrawBlendMode(renderer(), SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer(), color.r, color.g, color.b, color.a);
  SDL_RenderClear(renderer());
}

RgbaImage OffscreenRenderTarget::read_pixels() const {
  // RGBA32 means bytes in R, G, B, A order on any endianness, so SDL converts from the surface's
  // ARGB8888.
  RgbaImage image(width(), height());
  // Reading through the renderer flushes its queued drawing first.
  SDL_RenderReadPixels(renderer(), nullptr, SDL_PIXELFORMAT_RGBA32, image.pixels.data(), width() * 4);
  return image;
}

}  // namespace vyr::ui
