#pragma once

#include <optional>
#include <unordered_map>

#include "ui/render/sdl_handles.hpp"
#include "ui/text/text_system.hpp"

namespace vyr::ui {

// Rasterised glyphs packed in shelves on one alpha-mask texture (white, coverage in alpha), tinted when drawn.
// When full it starts over empty; glyphs still in use are rasterised again on demand.
class GlyphAtlas {
 public:
  struct Entry {
    SDL_Rect source{};  // empty for glyphs without ink (spaces)
    int left = 0;       // device px from the pen to the bitmap's left edge
    int top = 0;        // device px from the baseline up to the bitmap's top edge
  };

  explicit GlyphAtlas(SDL_Renderer* renderer, int size = 1024) : renderer_(renderer), size_(size) {}

  // The glyph's place in the atlas, rasterising it if needed; nullptr when it cannot be drawn.
  const Entry* find_or_add(TextSystem& text, const GlyphKey& key, float scale);
  SDL_Texture* texture() const { return texture_.get(); }

 private:
  struct Key {
    GlyphKey glyph;
    float scale;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const noexcept {
      return std::hash<GlyphKey>{}(k.glyph) ^ (std::hash<float>{}(k.scale) << 1);
    }
  };

  std::optional<SDL_Rect> allocate(int width, int height);
  void reset();

  SDL_Renderer* renderer_;
  int size_;
  SdlTexture texture_;
  std::unordered_map<Key, std::optional<Entry>, KeyHash> entries_;
  int shelf_x_ = 0;
  int shelf_y_ = 0;
  int shelf_height_ = 0;
};

}  // namespace vyr::ui
