#pragma once

#include <cstdint>
#include <vector>

#include "ui/render/sdl_handles.hpp"
#include "ui/scene.hpp"

namespace vyr::ui {

// Which device pixels a frame changes against the frame before it, for targets that keep their pixels
// between frames. The target is cut into tiles; each tile sums up, in paint order, every primitive that may
// paint in it (its whole content and the area it paints), and a tile whose sum differs from last frame's is
// damaged. Damaged tiles merge into a few rectangles: runs along a row, then equal runs down the rows.
class DamageTracker {
 public:
  static constexpr int kTileWidth = 64;
  static constexpr int kTileHeight = 32;

  // Starts a frame of `width` x `height` device px at `scale`; a new size or scale damages everything.
  void begin(int width, int height, float scale);
  // A primitive that paints at most within `area` (device px).
  void add(const Primitive& primitive, const SDL_Rect& area);
  // Ends the frame: the damaged rectangles, disjoint, within the frame; none when nothing changed.
  std::vector<SDL_Rect> finish();
  // The next frame damages everything (the target lost its pixels).
  void invalidate() { valid_ = false; }
  // Whether the target holds the last frame, so that only changes need drawing.
  bool valid() const { return valid_; }

 private:
  int width_ = 0;
  int height_ = 0;
  float scale_ = 0;
  int columns_ = 0;
  int rows_ = 0;
  bool valid_ = false;
  std::vector<uint64_t> tiles_;
  std::vector<uint64_t> previous_;
};

// A hash of everything that decides how the primitive looks.
uint64_t hash_primitive(const Primitive& primitive);

}  // namespace vyr::ui
