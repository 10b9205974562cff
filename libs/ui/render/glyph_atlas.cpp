/*
 * Caches glyph bitmaps in one texture. find_or_add answers from entries_ when it can; otherwise it
 * rasterises, takes a place from allocate, uploads the pixels and records the result. The shelf
 * fields mark the next free spot, and reset clears them together with entries_, since old places
 * are then overwritten.
 */
#include "ui/render/glyph_atlas.hpp"

#include <algorithm>
#include <vector>

namespace vyr::ui {
namespace {

constexpr int kPadding = 1;  // keeps neighbours out of each other's edge texels

}  // namespace

std::optional<SDL_Rect> GlyphAtlas::allocate(int width, int height) {
  if (width + kPadding > size_ || height + kPadding > size_) return std::nullopt;
  // Opens a new shelf below the tallest glyph of this one: at x 1000 in a 1024 atlas, width 30
  // needs 1031 and moves down.
  if (shelf_x_ + width + kPadding > size_) {
    shelf_y_ += shelf_height_;
    shelf_x_ = 0;
    shelf_height_ = 0;
  }
  if (shelf_y_ + height + kPadding > size_) return std::nullopt;
  SDL_Rect rect{shelf_x_, shelf_y_, width, height};
  shelf_x_ += width + kPadding;
  shelf_height_ = std::max(shelf_height_, height + kPadding);
  return rect;
}

void GlyphAtlas::reset() {
  // Pointers returned earlier dangle from here on, so an entry must be used before the next
  // find_or_add.
  entries_.clear();
  shelf_x_ = shelf_y_ = shelf_height_ = 0;
}

const GlyphAtlas::Entry* GlyphAtlas::find_or_add(TextSystem& text, const GlyphKey& glyph, float scale) {
  Key key{glyph, scale};
  // An empty optional records a glyph that cannot be drawn, sparing another rasterisation; a
  // failed texture creation is not recorded and is tried again.
  if (auto it = entries_.find(key); it != entries_.end()) return it->second ? &*it->second : nullptr;
  if (!texture_) {
    texture_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, size_, size_));
    if (!texture_) return nullptr;
    SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_BLEND);
  }
  auto bitmap = text.rasterize(glyph, scale);
  std::optional<Entry> entry;
  if (bitmap && !bitmap->color) {
    entry = Entry{{}, bitmap->left, bitmap->top};
    if (bitmap->width > 0 && bitmap->height > 0) {
      auto place = allocate(bitmap->width, bitmap->height);
      if (!place) {
        reset();
        place = allocate(bitmap->width, bitmap->height);
      }
      if (place) {
        std::vector<uint32_t> pixels(bitmap->pixels.size());
        // White with the coverage as alpha.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t{bitmap->pixels[i]} << 24 | 0xffffffu;
        SDL_UpdateTexture(texture_.get(), &*place, pixels.data(), bitmap->width * 4);
        entry->source = *place;
      } else {
        entry.reset();  // larger than the whole atlas
      }
    }
  }
  auto [it, added] = entries_.emplace(key, entry);
  return it->second ? &*it->second : nullptr;
}

}  // namespace vyr::ui
