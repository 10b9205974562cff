/*
 * Turns an RGBA image into a static SDL texture that blends by its alpha; an empty image or a
 * refusal by SDL gives nullptr.
 */
#include "ui/render/texture_cache.hpp"

#include <vector>

namespace vyr::ui {

SdlTexture upload_texture(SDL_Renderer* renderer, const RgbaImage& image, SDL_ScaleMode scale_mode) {
  if (image.width <= 0 || image.height <= 0) return nullptr;
  // ARGB8888 is the format the software renderer's blitters are fastest with.
  SdlTexture texture(
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, image.width, image.height));
  if (!texture) return nullptr;
  std::vector<uint32_t> argb(image.pixels.size());
  for (size_t i = 0; i < argb.size(); ++i) {
    const Rgba8& p = image.pixels[i];
    // Opaque red (255, 0, 0, 255) becomes 0xFFFF0000.
    argb[i] = uint32_t{p.a} << 24 | uint32_t{p.r} << 16 | uint32_t{p.g} << 8 | p.b;
  }
  // The pitch is in bytes, four per pixel, so `pixels` must hold width × height entries.
  SDL_UpdateTexture(texture.get(), nullptr, argb.data(), image.width * 4);
  SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture.get(), scale_mode);
  return texture;
}

}  // namespace vyr::ui
