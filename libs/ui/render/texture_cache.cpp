#include "ui/render/texture_cache.hpp"

namespace vyr::ui {

SdlTexture upload_texture(SDL_Renderer* renderer, const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0) return nullptr;
  SdlTexture texture(
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image.width, image.height));
  if (!texture) return nullptr;
  SDL_UpdateTexture(texture.get(), nullptr, image.pixels.data(), image.width * 4);
  SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
  // Nine-slice edges stretch one texel; filtering would pull in the neighbouring corner texels.
  SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeNearest);
  return texture;
}

}  // namespace vyr::ui
