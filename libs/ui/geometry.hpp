/*
 * Plain value types that layout and painting pass around, with rectangles kept as an origin and a
 * size so that moving one never changes its extent.
 */
#pragma once

#include <algorithm>

namespace vyr::ui {

// Logical pixels throughout; the renderer applies the window's scale factor.
struct Point {
  float x = 0;
  float y = 0;
  friend bool operator==(const Point&, const Point&) = default;
  Point operator+(Point o) const { return {x + o.x, y + o.y}; }
  Point operator-(Point o) const { return {x - o.x, y - o.y}; }
};

struct Size {
  float width = 0;
  float height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Bounds {
  Point origin;
  Size size;
  friend bool operator==(const Bounds&, const Bounds&) = default;

  float left() const { return origin.x; }
  float top() const { return origin.y; }
  float right() const { return origin.x + size.width; }
  float bottom() const { return origin.y + size.height; }
  // Half-open: the left and top edges are inside, the right and bottom are not, so a point on the
  // edge shared by two adjacent boxes hits only one.
  bool contains(Point p) const { return p.x >= left() && p.x < right() && p.y >= top() && p.y < bottom(); }
  bool empty() const { return size.width <= 0 || size.height <= 0; }
  // Boxes that don't overlap give size 0, not a negative one: spans 0 to 10 and 20 to 30 give l =
  // 20, r = 10, width 0.
  Bounds intersect(const Bounds& o) const {
    float l = std::max(left(), o.left()), t = std::max(top(), o.top());
    float r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
    return {{l, t}, {std::max(r - l, 0.0f), std::max(b - t, 0.0f)}};
  }
};

template <typename T>
struct Edges {
  T top{};
  T right{};
  T bottom{};
  T left{};
  friend bool operator==(const Edges&, const Edges&) = default;
};

template <typename T>
struct Corners {
  T top_left{};
  T top_right{};
  T bottom_right{};
  T bottom_left{};
  friend bool operator==(const Corners&, const Corners&) = default;
};

}  // namespace vyr::ui
