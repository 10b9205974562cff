#pragma once

#include <string>
#include <unordered_map>

#include "ui/render/rgba_image.hpp"
#include "ui/render/sdl_handles.hpp"

namespace vyr::ui {

SdlTexture upload_texture(SDL_Renderer* renderer, const RgbaImage& image);

// Painted shape textures by key; a texture not used during a frame is dropped at the end of the next.
class TextureCache {
 public:
  explicit TextureCache(SDL_Renderer* renderer) : renderer_(renderer) {}

  // The texture for `key`, painted by `paint()` (returning RgbaImage) when not cached; nullptr if SDL refuses it.
  template <typename Paint>
  SDL_Texture* get(std::string key, Paint&& paint) {
    if (auto it = this_frame_.find(key); it != this_frame_.end()) return it->second.get();
    SdlTexture texture;
    if (auto it = last_frame_.find(key); it != last_frame_.end()) {
      texture = std::move(it->second);
      last_frame_.erase(it);
    } else {
      texture = upload_texture(renderer_, paint());
    }
    SDL_Texture* raw = texture.get();
    if (raw) this_frame_.emplace(std::move(key), std::move(texture));
    return raw;
  }

  void finish_frame() {
    last_frame_ = std::move(this_frame_);
    this_frame_.clear();
  }

 private:
  SDL_Renderer* renderer_;
  std::unordered_map<std::string, SdlTexture> this_frame_;
  std::unordered_map<std::string, SdlTexture> last_frame_;
};

}  // namespace vyr::ui
