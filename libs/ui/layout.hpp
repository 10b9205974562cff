#pragma once

// Our flexbox: the subset the element tree uses (rows and columns, gap, padding, margin, borders,
// grow and shrink with min/max clamping, alignment, absolute insets, percentages, measured leaves).
// Nodes are added children first; the tree is rebuilt every frame.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "ui/geometry.hpp"
#include "ui/style.hpp"

namespace vyr::ui {

using LayoutId = uint32_t;

// Sizes a leaf's content. Known sizes are the content box when the parent has fixed them;
// `available_width` is the content width (the known one when fixed): infinity asks for the
// max-content size, 0 for the min-content. Content flows horizontally, so no leaf is told an
// available height, which lets measurements be reused across the height queries of its ancestors.
using MeasureFn = std::function<Size(std::optional<float> known_width, std::optional<float> known_height, float available_width)>;

class LayoutEngine {
 public:
  void clear();
  LayoutId add(const LayoutStyle& style, std::span<const LayoutId> children);
  LayoutId add_leaf(const LayoutStyle& style, MeasureFn measure);

  void compute(LayoutId root, Size available);
  // Like compute, but a root without a size of its own takes its content's size (at most
  // `available`) instead of filling the space: floating layers such as tooltips.
  void compute_fit(LayoutId root, Size available);

  // Border box relative to the parent's border box (the root's is relative to the window).
  Bounds bounds(LayoutId id) const { return nodes_[id].bounds; }
  // Extent of the children plus the padding: what a scrolling box scrolls over.
  Size content_size(LayoutId id) const { return nodes_[id].content_size; }
  size_t node_count() const { return nodes_.size(); }

 private:
  struct CacheEntry {
    std::array<float, 3> key;
    Size size;
  };
  struct Node {
    LayoutStyle style;
    uint32_t first_child = 0;
    uint32_t child_count = 0;
    MeasureFn measure;
    Bounds bounds;
    Size content_size;
    std::array<CacheEntry, 4> cache;
    uint8_t cache_len = 0;
    uint8_t cache_next = 0;
  };
  struct Query {
    std::optional<float> width, height;  // border box fixed by the parent
    Size parent;                         // for percentages; NaN when indefinite
    Size available;                      // border-box space; infinity when unbounded
  };
  struct FlexItem;

  Size compute_node(LayoutId id, const Query& q, bool perform);
  Size measure_leaf(Node& node, std::optional<float> w, std::optional<float> h, const Query& q);
  Size layout_flex(LayoutId id, std::optional<float> w, std::optional<float> h, const Query& q, bool perform);
  void resolve_flexible_lengths(std::vector<FlexItem>& items, float inner_main, float gaps);
  void layout_absolute(Node& child, LayoutId child_id, Size padding_box, Point padding_origin);
  std::span<const LayoutId> children(const Node& n) const {
    return {children_.data() + n.first_child, n.child_count};
  }

  std::vector<Node> nodes_;
  std::vector<LayoutId> children_;
};

}  // namespace vyr::ui
