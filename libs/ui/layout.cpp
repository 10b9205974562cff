/*
 * A flexbox layout engine over a flat array of nodes, where a container is added after its
 * children because it needs their ids. A compute call starts at the root and recurses through
 * compute_node, which hands leaves to their measure callback and containers to layout_flex. The
 * same code serves two modes: without `perform` it only returns a size, with it the children are
 * also placed. A container may measure a child several times before placing it once. Sizes are
 * border boxes, and a child's bounds are relative to its parent's border box.
 */
#include "ui/layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/fatal.hpp"

namespace vyr::ui {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Marks a parent size that isn't known yet. It must be tested with isnan, since NaN compares
// unequal even to itself.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// A percentage of an unknown base gives no value, just like Auto, so the caller falls back to
// sizing by content.
std::optional<float> resolve(const Length& l, float base) {
  switch (l.kind) {
    case Length::Kind::Px: return l.value;
    case Length::Kind::Percent:
      if (std::isnan(base)) return std::nullopt;
      return base * l.value / 100.0f;
    case Length::Kind::Auto: break;
  }
  return std::nullopt;
}

// min wins over max, as in CSS.
float clamp_size(float v, std::optional<float> min, std::optional<float> max) {
  if (max) v = std::min(v, *max);
  if (min) v = std::max(v, *min);
  // Holds even without limits, so space taken up by margins or padding can't produce a negative
  // size.
  return std::max(v, 0.0f);
}

float horizontal(const Edges<float>& e) { return e.left + e.right; }
float vertical(const Edges<float>& e) { return e.top + e.bottom; }
float shrink_space(float space, float by) { return std::isinf(space) ? space : std::max(space - by, 0.0f); }
float opt_or(std::optional<float> v, float fallback) { return v ? *v : fallback; }

// Maps width and height to the main and cross axis, so that layout_flex is written once for rows
// and columns. The overloads taking a mutable Size return references, which lets a caller assign
// to one axis.
struct Axes {
  bool row;
  float& main(Size& s) const { return row ? s.width : s.height; }
  float& cross(Size& s) const { return row ? s.height : s.width; }
  float main(const Size& s) const { return row ? s.width : s.height; }
  float cross(const Size& s) const { return row ? s.height : s.width; }
  const Length& main(const Length& w, const Length& h) const { return row ? w : h; }
  const Length& cross(const Length& w, const Length& h) const { return row ? h : w; }
  float main_start(const Edges<float>& e) const { return row ? e.left : e.top; }
  float main_end(const Edges<float>& e) const { return row ? e.right : e.bottom; }
  float cross_start(const Edges<float>& e) const { return row ? e.top : e.left; }
  float cross_end(const Edges<float>& e) const { return row ? e.bottom : e.right; }
  Size size(float main_v, float cross_v) const { return row ? Size{main_v, cross_v} : Size{cross_v, main_v}; }
};

}  // namespace

struct LayoutEngine::FlexItem {
  LayoutId id = 0;
  // The size before growing or shrinking; `hypothetical` is the same size held within the min and
  // max limits, and `main` is the final result.
  float basis = 0;
  float hypothetical = 0;
  float main = 0;
  float cross = 0;
  std::optional<float> cross_known;  // fixed by the item's style or by stretching into a definite line
  std::optional<float> min_main;
  // Set when the style gives no minimum and the item doesn't clip on the main axis; its content
  // then sets the minimum, worked out only if the line must shrink.
  bool min_auto = false;
  std::optional<float> max_main;
  std::optional<float> min_cross, max_cross;
  float margin_main_start = 0, margin_main_end = 0, margin_cross_start = 0, margin_cross_end = 0;
  Align align = Align::Stretch;
  bool stretch = false;
  bool frozen = false;
  // How far the limits moved the item from its share in this round: positive when a minimum raised
  // it, negative when a maximum cut it.
  float violation = 0;
};

void LayoutEngine::clear() {
  nodes_.clear();
  children_.clear();
}

LayoutId LayoutEngine::add(const LayoutStyle& style, std::span<const LayoutId> kids) {
  Node n;
  n.style = style;
  // Taken before the insert, so it is the index of the first kid. The kids of one node stay
  // contiguous and a start and a count describe them.
  n.first_child = static_cast<uint32_t>(children_.size());
  n.child_count = static_cast<uint32_t>(kids.size());
  children_.insert(children_.end(), kids.begin(), kids.end());
  nodes_.push_back(std::move(n));
  return static_cast<LayoutId>(nodes_.size() - 1);
}

LayoutId LayoutEngine::add_leaf(const LayoutStyle& style, MeasureFn measure) {
  LayoutId id = add(style, {});
  nodes_[id].measure = std::move(measure);
  return id;
}

void LayoutEngine::compute(LayoutId root, Size available) {
  if (root >= nodes_.size()) fatal("layout of an unknown node");
  for (auto& n : nodes_) n.cache_len = 0;
  const LayoutStyle& st = nodes_[root].style;
  Query q;
  // A root without a size of its own fills the available space here, while compute_fit leaves the
  // size open for the content to decide.
  q.width = opt_or(resolve(st.width, available.width), available.width);
  q.height = opt_or(resolve(st.height, available.height), available.height);
  q.parent = available;
  q.available = available;
  Size size = compute_node(root, q, true);
  nodes_[root].bounds = {{st.margin.left, st.margin.top}, size};
}

void LayoutEngine::compute_fit(LayoutId root, Size available) {
  if (root >= nodes_.size()) fatal("layout of an unknown node");
  for (auto& n : nodes_) n.cache_len = 0;
  const LayoutStyle& st = nodes_[root].style;
  Query q;
  q.width = resolve(st.width, available.width);
  q.height = resolve(st.height, available.height);
  q.parent = available;
  q.available = available;
  Size size = compute_node(root, q, true);
  nodes_[root].bounds = {{st.margin.left, st.margin.top}, size};
}

// A size in the query wins over the style's own, but the style's min and max limit both.
Size LayoutEngine::compute_node(LayoutId id, const Query& q, bool perform) {
  Node& n = nodes_[id];
  const LayoutStyle& st = n.style;
  std::optional<float> w = q.width ? q.width : resolve(st.width, q.parent.width);
  std::optional<float> h = q.height ? q.height : resolve(st.height, q.parent.height);
  if (w) w = clamp_size(*w, resolve(st.min_width, q.parent.width), resolve(st.max_width, q.parent.width));
  if (h) h = clamp_size(*h, resolve(st.min_height, q.parent.height), resolve(st.max_height, q.parent.height));
  // With both sides known, measuring needs no visit to the children.
  if (!perform && w && h) return {*w, *h};

  // Leaves measure against the available width only, and a known width replaces it: the
  // available height never changes a size.
  std::array<float, 3> key{opt_or(w, -1), opt_or(h, -1), w ? -1 : q.available.width};
  // A perform pass skips the lookup, because a cached size alone would leave the children
  // unplaced.
  if (!perform) {
    for (uint8_t i = 0; i < n.cache_len; ++i) {
      if (n.cache[i].key == key) return n.cache[i].size;
    }
  }
  Size result = n.measure ? measure_leaf(n, w, h, q) : layout_flex(id, w, h, q, perform);
  Node& node = nodes_[id];
  node.cache[node.cache_next] = {key, result};
  node.cache_next = static_cast<uint8_t>((node.cache_next + 1) % node.cache.size());
  node.cache_len = std::min<uint8_t>(static_cast<uint8_t>(node.cache_len + 1), static_cast<uint8_t>(node.cache.size()));
  return result;
}

// The callback deals in content sizes while the style's sizes include padding and border. With 8
// of padding and 1 of border on each side, a width of 100 reaches the callback as 82, and a
// measured content width of 82 comes back as 100.
Size LayoutEngine::measure_leaf(Node& n, std::optional<float> w, std::optional<float> h, const Query& q) {
  const LayoutStyle& st = n.style;
  float pbw = horizontal(st.padding) + horizontal(st.border);
  float pbh = vertical(st.padding) + vertical(st.border);
  std::optional<float> kw, kh;
  if (w) kw = std::max(*w - pbw, 0.0f);
  if (h) kh = std::max(*h - pbh, 0.0f);
  Size content = n.measure(kw, kh, kw ? *kw : shrink_space(q.available.width, pbw));
  float rw = w ? *w
               : clamp_size(content.width + pbw, resolve(st.min_width, q.parent.width),
                            resolve(st.max_width, q.parent.width));
  float rh = h ? *h
               : clamp_size(content.height + pbh, resolve(st.min_height, q.parent.height),
                            resolve(st.max_height, q.parent.height));
  n.content_size = content;
  return {rw, rh};
}

// Works in an order where each step needs the one before: base sizes, the container's main size,
// growing or shrinking, cross sizes, and last the positions.
Size LayoutEngine::layout_flex(LayoutId id, std::optional<float> w, std::optional<float> h, const Query& q,
                               bool perform) {
  const LayoutStyle& st = nodes_[id].style;
  const Axes ax{st.direction == FlexDirection::Row};
  const Edges<float> pb{st.padding.top + st.border.top, st.padding.right + st.border.right,
                        st.padding.bottom + st.border.bottom, st.padding.left + st.border.left};
  std::optional<float> inner_w, inner_h;
  if (w) inner_w = std::max(*w - horizontal(pb), 0.0f);
  if (h) inner_h = std::max(*h - vertical(pb), 0.0f);
  // An open side becomes NaN, so children's percentages of it resolve to nothing.
  const Size child_parent{opt_or(inner_w, kNan), opt_or(inner_h, kNan)};
  const Size child_avail{opt_or(inner_w, shrink_space(q.available.width, horizontal(pb))),
                         opt_or(inner_h, shrink_space(q.available.height, vertical(pb)))};
  const std::optional<float> inner_main = ax.row ? inner_w : inner_h;
  const std::optional<float> inner_cross = ax.row ? inner_h : inner_w;
  const float parent_main = ax.main(child_parent), parent_cross = ax.cross(child_parent);

  // Measures a child with one axis possibly fixed; `main_space` overrides the available main space.
  auto measure = [&](LayoutId c, std::optional<float> main_v, std::optional<float> cross_v, float main_space) {
    Query cq;
    cq.width = ax.row ? main_v : cross_v;
    cq.height = ax.row ? cross_v : main_v;
    cq.parent = child_parent;
    cq.available = child_avail;
    ax.main(cq.available) = main_space;
    return compute_node(c, cq, false);
  };

  std::vector<FlexItem> items;
  std::vector<LayoutId> absolutes;
  for (LayoutId c : children(nodes_[id])) {
    const LayoutStyle& cs = nodes_[c].style;
    // Absolute children take no space and no gap, and wait until the container's own size is
    // settled.
    if (cs.position == Position::Absolute) {
      absolutes.push_back(c);
      continue;
    }
    FlexItem it;
    it.id = c;
    it.margin_main_start = ax.main_start(cs.margin);
    it.margin_main_end = ax.main_end(cs.margin);
    it.margin_cross_start = ax.cross_start(cs.margin);
    it.margin_cross_end = ax.cross_end(cs.margin);
    it.align = cs.align_self.value_or(st.align_items);
    it.min_main = resolve(ax.main(cs.min_width, cs.min_height), parent_main);
    it.max_main = resolve(ax.main(cs.max_width, cs.max_height), parent_main);
    it.min_cross = resolve(ax.cross(cs.min_width, cs.min_height), parent_cross);
    it.max_cross = resolve(ax.cross(cs.max_width, cs.max_height), parent_cross);
    Overflow main_overflow = ax.row ? cs.overflow_x : cs.overflow_y;
    it.min_auto = !it.min_main && main_overflow == Overflow::Visible;
    it.cross_known = resolve(ax.cross(cs.width, cs.height), parent_cross);
    it.stretch = !it.cross_known && it.align == Align::Stretch;
    // Fixing the cross size before the base size is measured lets text in a column wrap at its
    // stretched width. In a line of 200, margins of 10 on both sides leave 180.
    if (it.stretch && inner_cross) {
      it.cross_known = clamp_size(*inner_cross - it.margin_cross_start - it.margin_cross_end, it.min_cross, it.max_cross);
    }
    // The base size comes from the style's basis, else its main-axis size, else the content.
    std::optional<float> basis = resolve(cs.basis, parent_main);
    if (!basis) basis = resolve(ax.main(cs.width, cs.height), parent_main);
    if (!basis) {
      // A column item's height depends on its width: settle the width (fit-content) first.
      std::optional<float> cross = it.cross_known;
      if (!cross && !ax.row) cross = ax.cross(measure(c, std::nullopt, std::nullopt, ax.main(child_avail)));
      basis = ax.main(measure(c, std::nullopt, cross, ax.main(child_avail)));
    }
    it.basis = *basis;
    it.hypothetical = clamp_size(it.basis, it.min_main, it.max_main);
    items.push_back(it);
  }

  // Three items with a gap of 8 need 16. The empty case is handled apart because size() - 1 is
  // unsigned and would wrap.
  const float gaps = items.empty() ? 0 : st.gap * static_cast<float>(items.size() - 1);
  float main_size = 0;
  if (inner_main) {
    main_size = *inner_main;
  } else {
    main_size = gaps;
    for (const auto& it : items) main_size += it.hypothetical + it.margin_main_start + it.margin_main_end;
    const float pb_main = ax.row ? horizontal(pb) : vertical(pb);
    auto min_m = resolve(ax.main(st.min_width, st.min_height), ax.main(q.parent));
    auto max_m = resolve(ax.main(st.max_width, st.max_height), ax.main(q.parent));
    // The limits apply to the border box, so padding and border are added before clamping and
    // taken off after: content of 50 with 20 around it and a minimum of 100 gives 80.
    main_size = clamp_size(main_size + pb_main, min_m, max_m) - pb_main;
    main_size = std::max(main_size, 0.0f);
  }

  float used = gaps;
  for (const auto& it : items) used += it.hypothetical + it.margin_main_start + it.margin_main_end;
  if (used > main_size) {
    // Shrinking: an item may not shrink below its content unless it clips its overflow.
    for (auto& it : items) {
      if (!it.min_auto || nodes_[it.id].style.shrink == 0) continue;
      // Offering no main space asks for the smallest size the content can take.
      float min_content = ax.main(measure(it.id, std::nullopt, it.cross_known, 0));
      auto specified = resolve(ax.main(nodes_[it.id].style.width, nodes_[it.id].style.height), parent_main);
      // The content minimum never exceeds a size or maximum the style sets: content that needs 120
      // in an item of width 80 gives a minimum of 80.
      if (specified) min_content = std::min(min_content, *specified);
      if (it.max_main) min_content = std::min(min_content, *it.max_main);
      it.min_main = min_content;
    }
  }
  resolve_flexible_lengths(items, main_size, gaps);

  for (auto& it : items) {
    if (it.cross_known) {
      it.cross = clamp_size(*it.cross_known, it.min_cross, it.max_cross);
    } else {
      // Measured with the final main size, since text in a narrowed row item may wrap to more
      // lines.
      it.cross = clamp_size(ax.cross(measure(it.id, it.main, std::nullopt, ax.main(child_avail))), it.min_cross,
                            it.max_cross);
    }
  }
  float cross_size = 0;
  if (inner_cross) {
    cross_size = *inner_cross;
  } else {
    for (const auto& it : items) cross_size = std::max(cross_size, it.cross + it.margin_cross_start + it.margin_cross_end);
    const float pb_cross = ax.row ? vertical(pb) : horizontal(pb);
    auto min_c = resolve(ax.cross(st.min_width, st.min_height), ax.cross(q.parent));
    auto max_c = resolve(ax.cross(st.max_width, st.max_height), ax.cross(q.parent));
    cross_size = std::max(clamp_size(cross_size + pb_cross, min_c, max_c) - pb_cross, 0.0f);
    // The line's cross size came from its items, so stretching had to wait until now: with items
    // 20 and 30 tall, a stretched first item becomes 30.
    for (auto& it : items) {
      if (it.stretch) {
        it.cross = clamp_size(cross_size - it.margin_cross_start - it.margin_cross_end, it.min_cross, it.max_cross);
      }
    }
  }

  const Size inner = ax.size(main_size, cross_size);
  const Size border_box{inner.width + horizontal(pb), inner.height + vertical(pb)};
  // A measuring pass ends here and writes no bounds.
  if (!perform) return border_box;

  // Negative when the items overflow, in which case centering moves the first item before the
  // start edge and End moves it further still.
  float free = main_size - gaps;
  for (const auto& it : items) free -= it.main + it.margin_main_start + it.margin_main_end;
  float cursor = ax.main_start(pb);
  float between = st.gap;
  switch (st.justify) {
    case Justify::Start: break;
    case Justify::Center: cursor += free / 2; break;
    case Justify::End: cursor += free; break;
    case Justify::SpaceBetween:
      // With three items, a gap of 8 and 40 left over, the spacing becomes 8 + 40 / 2 = 28. A lone
      // item stays at the start.
      if (items.size() > 1 && free > 0) between += free / static_cast<float>(items.size() - 1);
      break;
  }
  Size extent{0, 0};
  for (const auto& it : items) {
    float main_pos = cursor + it.margin_main_start;
    cursor = main_pos + it.main + it.margin_main_end + between;
    float cross_pos = ax.cross_start(pb) + it.margin_cross_start;
    float cross_free = cross_size - it.cross - it.margin_cross_start - it.margin_cross_end;
    if (it.align == Align::Center) cross_pos += cross_free / 2;
    if (it.align == Align::End) cross_pos += cross_free;
    Size sz = ax.size(it.main, it.cross);
    Query cq{sz.width, sz.height, child_parent, child_avail};
    // Both sides are fixed in the query, so this call serves to place the item's own children.
    compute_node(it.id, cq, true);
    Point origin = ax.row ? Point{main_pos, cross_pos} : Point{cross_pos, main_pos};
    nodes_[it.id].bounds = {origin, sz};
    const Edges<float>& m = nodes_[it.id].style.margin;
    extent.width = std::max(extent.width, origin.x + sz.width + m.right);
    extent.height = std::max(extent.height, origin.y + sz.height + m.bottom);
  }

  // Absolute children are placed against the padding box, the area inside the border.
  const Size padding_box{border_box.width - horizontal(st.border), border_box.height - vertical(st.border)};
  for (LayoutId c : absolutes) layout_absolute(nodes_[c], c, padding_box, {st.border.left, st.border.top});

  Node& self = nodes_[id];
  // Converts the furthest item edges from border-box to padding-box coordinates and adds the end
  // padding. It is at least the padding box, and absolute children don't extend it.
  self.content_size = {std::max(extent.width - st.border.left + st.padding.right, padding_box.width),
                       std::max(extent.height - st.border.top + st.padding.bottom, padding_box.height)};
  return border_box;
}

// Shares out the free space in rounds, freezing items that hit a limit and dividing the rest
// again. Two items with basis 0 and grow 1 in 300, the first capped at 100, get 150 each at first;
// the first is cut to 100 and frozen, and the next round gives the second 200.
void LayoutEngine::resolve_flexible_lengths(std::vector<FlexItem>& items, float inner_main, float gaps) {
  float hypothetical_total = gaps;
  for (const auto& it : items) hypothetical_total += it.hypothetical + it.margin_main_start + it.margin_main_end;
  const bool growing = hypothetical_total < inner_main;
  auto factor = [&](const FlexItem& it) {
    const LayoutStyle& s = nodes_[it.id].style;
    return growing ? s.grow : s.shrink;
  };
  auto outer_fixed = [&]() {
    float total = gaps;
    for (const auto& it : items) total += (it.frozen ? it.main : it.basis) + it.margin_main_start + it.margin_main_end;
    return total;
  };
  for (auto& it : items) {
    it.main = it.hypothetical;
    // Frozen from the start: items with no factor, and items whose limit already holds them back
    // in this direction, such as one cut by its maximum when growing.
    it.frozen = factor(it) == 0 || (growing ? it.basis > it.hypothetical : it.basis < it.hypothetical);
  }
  const float initial_free = inner_main - outer_fixed();
  // A round that goes on has frozen at least one item, so the item count bounds the loop.
  for (size_t round = 0; round <= items.size(); ++round) {
    float free = inner_main - outer_fixed();
    float factors = 0, scaled_total = 0;
    for (const auto& it : items) {
      if (it.frozen) continue;
      factors += factor(it);
      // Shrinking is weighted by base size, so items of 300 and 100 with equal factors that are 40
      // over lose 30 and 10.
      scaled_total += factor(it) * it.basis;
    }
    if (factors == 0) break;
    // Factors that sum to less than 1 use only that part of the space: a lone item with grow 0.5
    // and 100 free grows by 50.
    if (factors < 1 && std::abs(initial_free * factors) < std::abs(free)) free = initial_free * factors;
    float total_violation = 0;
    for (auto& it : items) {
      if (it.frozen) continue;
      float target = it.basis;
      if (growing) target += free * factor(it) / factors;
      else if (scaled_total > 0) target += free * factor(it) * it.basis / scaled_total;
      float clamped = clamp_size(target, it.min_main, it.max_main);
      it.violation = clamped - target;
      it.main = clamped;
      total_violation += it.violation;
    }
    bool any_unfrozen = false;
    for (auto& it : items) {
      if (it.frozen) continue;
      // If minimums added more than maximums removed, only the items held at a minimum freeze, and
      // the other way round. When the two cancel out, the sizes fit and everything freezes.
      if (total_violation == 0 || (total_violation > 0 && it.violation > 0) || (total_violation < 0 && it.violation < 0)) {
        it.frozen = true;
      } else {
        any_unfrozen = true;
      }
    }
    if (!any_unfrozen) break;
  }
}

// Two opposite insets stand in for a missing size: in a box 200 wide, left 10 and right 30 without
// margins give 160.
void LayoutEngine::layout_absolute(Node& child, LayoutId child_id, Size pbox, Point porigin) {
  const LayoutStyle& cs = child.style;
  auto l = resolve(cs.inset.left, pbox.width), r = resolve(cs.inset.right, pbox.width);
  auto t = resolve(cs.inset.top, pbox.height), b = resolve(cs.inset.bottom, pbox.height);
  auto w = resolve(cs.width, pbox.width), h = resolve(cs.height, pbox.height);
  if (!w && l && r) w = std::max(pbox.width - *l - *r - horizontal(cs.margin), 0.0f);
  if (!h && t && b) h = std::max(pbox.height - *t - *b - vertical(cs.margin), 0.0f);
  Query q{w, h, pbox, pbox};
  // Measured first because a position anchored to the right or bottom edge depends on the size.
  Size size = compute_node(child_id, q, false);
  // Left wins when both insets are set. With neither, the child sits at its margin from the start
  // of the padding box.
  float x = l ? *l + cs.margin.left : r ? pbox.width - *r - size.width - cs.margin.right : cs.margin.left;
  float y = t ? *t + cs.margin.top : b ? pbox.height - *b - size.height - cs.margin.bottom : cs.margin.top;
  compute_node(child_id, Query{size.width, size.height, pbox, pbox}, true);
  // Adding the border's offset turns a padding-box position into one relative to the parent's
  // border box, like the other children's.
  nodes_[child_id].bounds = {{porigin.x + x, porigin.y + y}, size};
}

}  // namespace vyr::ui
