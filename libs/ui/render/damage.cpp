/*
 * Finds what to redraw by comparing one 64-bit sum per tile with the sum the same tile had a frame
 * ago. A frame is begin, then add for its primitives in paint order, then finish, which turns
 * differing tiles into rectangles and keeps the new sums for the next comparison. While valid_ is
 * false the old sums are ignored and the whole frame is reported.
 */
#include "ui/render/damage.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace vyr::ui {
namespace {

// FNV-1a over the raw bytes of each field; fields one by one, so padding never counts.
class Hasher {
 public:
  template <typename T>
  Hasher& add(const T& value) {
    static_assert(std::is_arithmetic_v<T>);
    unsigned char bytes[sizeof(T)];
    // Bytes are compared, not values: 0.0 and -0.0 hash differently, which costs at most a
    // needless repaint.
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char b : bytes) hash_ = (hash_ ^ b) * 0x100000001b3ULL;
    return *this;
  }
  Hasher& add(const Point& p) { return add(p.x).add(p.y); }
  Hasher& add(const Bounds& b) { return add(b.origin).add(b.size.width).add(b.size.height); }
  Hasher& add(const Hsla& c) { return add(c.h).add(c.s).add(c.l).add(c.a); }
  Hasher& add(const Edges<float>& e) { return add(e.top).add(e.right).add(e.bottom).add(e.left); }
  Hasher& add(const Corners<float>& c) {
    return add(c.top_left).add(c.top_right).add(c.bottom_right).add(c.bottom_left);
  }
  Hasher& add(const Fill& fill) {
    // The alternative's index goes in first, so a solid fill and a gradient are told apart by more
    // than their colour bytes.
    add(fill.index());
    if (const auto* solid = std::get_if<Hsla>(&fill)) return add(*solid);
    const auto& gradient = std::get<LinearGradient>(fill);
    return add(gradient.top).add(gradient.bottom);
  }
  Hasher& add(const SDL_Rect& r) { return add(r.x).add(r.y).add(r.w).add(r.h); }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ULL;
};

void hash_into(Hasher& h, const Quad& q) { h.add(q.bounds).add(q.clip).add(q.fill).add(q.border_widths).add(q.border_color).add(q.radii); }
void hash_into(Hasher& h, const Shadow& s) { h.add(s.bounds).add(s.clip).add(s.radii).add(s.color).add(s.blur_radius); }
void hash_into(Hasher& h, const GlyphRun& run) {
  h.add(run.clip).add(run.color).add(run.glyphs.size());
  for (const PositionedGlyph& g : run.glyphs) {
    h.add(g.key.font).add(g.key.glyph).add(g.key.size).add(g.key.subpixel_x).add(g.origin);
  }
}
void hash_into(Hasher& h, const Underline& u) {
  h.add(u.origin).add(u.width).add(u.thickness).add(u.color).add(u.wavy).add(u.clip);
}
void hash_into(Hasher& h, const ImageQuad& i) {
  // The id stands for the image's content, so different pixels count as a change only under a
  // different id.
  h.add(i.bounds).add(i.clip).add(i.radii).add(i.opacity).add(i.image ? i.image->id() : uint64_t{0});
}

// Depends on order: the running sum is shifted and multiplied at each step, so two overlapping
// primitives that swap places change the tile, which a plain sum or xor would miss.
uint64_t mix(uint64_t tile, uint64_t primitive) {
  tile ^= primitive + 0x9e3779b97f4a7c15ULL + (tile << 6) + (tile >> 2);
  return tile * 0xff51afd7ed558ccdULL;
}

}  // namespace

uint64_t hash_primitive(const Primitive& primitive) {
  Hasher h;
  h.add(primitive.index());
  std::visit([&](const auto& p) { hash_into(h, p); }, primitive);
  return h.value();
}

void DamageTracker::begin(int width, int height, float scale) {
  // finish reads previous_ with indices into tiles_, so a size change must clear valid_ before the
  // grid is laid out anew.
  if (width != width_ || height != height_ || scale != scale_) valid_ = false;
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  scale_ = scale;
  // Rounded up so a partial tile covers the remainder: a width of 130 gives 193 / 64 = 3 columns,
  // the last only 2 px wide.
  columns_ = (width_ + kTileWidth - 1) / kTileWidth;
  rows_ = (height_ + kTileHeight - 1) / kTileHeight;
  tiles_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), 0);
}

void DamageTracker::add(const Primitive& primitive, const SDL_Rect& area) {
  int left = std::max(area.x, 0), top = std::max(area.y, 0);
  int right = std::min(area.x + area.w, width_), bottom = std::min(area.y + area.h, height_);
  if (right <= left || bottom <= top) return;
  Hasher h;
  // The area is hashed before clipping and the result is the same for all tiles touched, so moving
  // or resizing it damages both the tiles it left and those it reaches.
  h.add(hash_primitive(primitive)).add(area);
  uint64_t hash = h.value();
  for (int row = top / kTileHeight; row <= (bottom - 1) / kTileHeight; ++row) {
    uint64_t* line = &tiles_[static_cast<size_t>(row) * static_cast<size_t>(columns_)];
    // The right edge is exclusive, hence the - 1: x 60 with width 4 ends at 64 and touches column
    // 0 only; width 5 adds column 1.
    for (int column = left / kTileWidth; column <= (right - 1) / kTileWidth; ++column) {
      line[column] = mix(line[column], hash);
    }
  }
}

std::vector<SDL_Rect> DamageTracker::finish() {
  std::vector<SDL_Rect> done;
  if (!valid_) {
    if (width_ > 0 && height_ > 0) done.push_back({0, 0, width_, height_});
  } else {
    // Rectangles still growing downwards, as tile columns [first, last) from their first row.
    struct Open {
      int first, last, row;
    };
    std::vector<Open> open, next;
    auto close = [&](const Open& o, int end_row) {
      int x = o.first * kTileWidth, y = o.row * kTileHeight;
      done.push_back({x, y, std::min(o.last * kTileWidth, width_) - x, std::min(end_row * kTileHeight, height_) - y});
    };
    // One pass beyond the last row finds no runs, so it closes the rectangles that reach the
    // bottom.
    for (int row = 0; row <= rows_; ++row) {
      next.clear();
      for (int column = 0; row < rows_ && column < columns_;) {
        size_t i = static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column);
        if (tiles_[i] == previous_[i]) {
          ++column;
          continue;
        }
        int first = column;
        while (column < columns_ && tiles_[i] != previous_[i]) ++column, ++i;
        // Only a run with the same two ends extends a rectangle. Columns [1, 3) damaged in rows 2
        // and 3 open at row 2, carry on through row 3 and close at row 4 as x 64, y 64, 128 wide,
        // 64 high.
        auto same = std::ranges::find_if(open, [&](const Open& o) { return o.first == first && o.last == column; });
        next.push_back({first, column, same == open.end() ? row : same->row});
        if (same != open.end()) same->last = -1;  // carried on
      }
      for (const Open& o : open) {
        if (o.last >= 0) close(o, row);
      }
      std::swap(open, next);
    }
  }
  valid_ = true;
  // This frame's sums become the reference; the old array is refilled with zeros by the next
  // begin.
  std::swap(previous_, tiles_);
  return done;
}

}  // namespace vyr::ui
