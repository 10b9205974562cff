#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "ui/render/rgba_image.hpp"
#include "ui/render/sdl_handles.hpp"

namespace vyr::ui {

SdlTexture upload_texture(SDL_Renderer* renderer, const RgbaImage& image,
                          SDL_ScaleMode scale_mode = SDL_ScaleModeNearest);

// A painted shape on the GPU, with its middle pixel, row and column: what a nine-slice middle and edges are
// filled with.
struct ShapeTexture {
  SdlTexture texture;
  Rgba8 middle;
  std::vector<Rgba8> middle_row;
  std::vector<Rgba8> middle_column;
  // Where the renderer copies edges unstretched: strips of them, made on first use.
  SdlTexture across;  // the top edge above the bottom edge
  SdlTexture down;    // the left edge beside the right edge
};

// Painted textures by key; a texture not used during a frame is dropped at the end of that frame.
// Shapes keep the default nearest scaling: nine-slice edges stretch one texel, and filtering would pull in the
// neighbouring corner texels.
class TextureCache {
 public:
  explicit TextureCache(SDL_Renderer* renderer, SDL_ScaleMode scale_mode = SDL_ScaleModeNearest)
      : renderer_(renderer), scale_mode_(scale_mode) {}

  // The texture for `key`, painted by `paint()` (returning an RgbaImage or a reference to one) when not cached;
  // nullptr if SDL refuses it.
  template <typename Paint>
  ShapeTexture* get(std::string key, Paint&& paint) {
    if (auto it = this_frame_.find(key); it != this_frame_.end()) return &it->second;
    ShapeTexture shape;
    if (auto it = last_frame_.find(key); it != last_frame_.end()) {
      shape = std::move(it->second);
      last_frame_.erase(it);
    } else {
      decltype(auto) image = paint();
      shape.texture = upload_texture(renderer_, image, scale_mode_);
      ++uploads_;
      if (shape.texture) {
        shape.middle = image.at(image.width / 2, image.height / 2);
        for (int x = 0; x < image.width; ++x) shape.middle_row.push_back(image.at(x, image.height / 2));
        for (int y = 0; y < image.height; ++y) shape.middle_column.push_back(image.at(image.width / 2, y));
      }
    }
    if (!shape.texture) return nullptr;
    return &this_frame_.emplace(std::move(key), std::move(shape)).first->second;
  }

  void finish_frame() {
    last_frame_ = std::move(this_frame_);
    this_frame_.clear();
  }

  // Ends a frame that drew only some of what is on screen: what it did not use stays too.
  void finish_partial_frame() {
    for (auto& [key, shape] : this_frame_) last_frame_.insert_or_assign(key, std::move(shape));
    this_frame_.clear();
  }
  size_t size() const { return this_frame_.size() + last_frame_.size(); }

  // Uploads so far; a frame that found every texture it needed cached adds none.
  size_t uploads() const { return uploads_; }

 private:
  SDL_Renderer* renderer_;
  SDL_ScaleMode scale_mode_;
  size_t uploads_ = 0;
  std::unordered_map<std::string, ShapeTexture> this_frame_;
  std::unordered_map<std::string, ShapeTexture> last_frame_;
};

}  // namespace vyr::ui
