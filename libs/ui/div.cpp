/*
 * Implements a container element in three passes that must run in order. request_layout registers
 * the children and then the div itself with the layout, prepaint turns the result into window
 * positions, hitboxes and listeners, and paint draws with the bounds prepaint stored. Listeners
 * collected by the builder methods are moved into the window during prepaint, so they are handed
 * over once. The scroll offset lives in a ScrollHandle's state: the wheel listener changes it and
 * asks for a refresh, and prepaint limits it and shifts the children by it.
 */
#include "ui/div.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/box_paint.hpp"
#include "ui/text_element.hpp"

namespace vyr::ui {
namespace {

// Large but finite: with real infinities, adding an origin of minus infinity to an infinite size
// would give NaN.
constexpr float kUnbounded = 1e7f;

bool has_text_style(const TextStyleRefinement& t) {
  return t.color || t.font_size || t.weight || t.italic || t.family || t.fallbacks || t.line_height || t.wrap ||
         t.ellipsis;
}

Bounds translate(Bounds b, Point by) { return {b.origin + by, b.size}; }

}  // namespace

Div& Div::child(std::string text) { return child(ui::text(std::move(text))); }

Div& Div::children(std::vector<AnyElement> elements) {
  for (auto& e : elements) children_.push_back(std::move(e));
  return *this;
}

Div& Div::hover(std::function<void(StyleRefiner&)> refine) {
  hover_ = std::move(refine);
  return *this;
}

Div& Div::group(std::string name) {
  group_ = std::move(name);
  return *this;
}

Div& Div::group_hover(std::string group, std::function<void(StyleRefiner&)> refine) {
  group_hover_name_ = std::move(group);
  group_hover_ = std::move(refine);
  return *this;
}

Div& Div::on_mouse_down(MouseButton button, std::function<void(const MouseDownEvent&, Window&, App&)> listener) {
  // Button, move and wheel listeners share one list of general mouse handlers; each wrapper drops
  // the event kinds, and here the buttons, its listener did not ask for.
  mouse_.push_back([button, listener = std::move(listener)](const MouseEvent& e, Window& w, App& app) {
    if (auto* down = std::get_if<MouseDownEvent>(&e); down && down->button == button) listener(*down, w, app);
  });
  return *this;
}

Div& Div::on_mouse_up(MouseButton button, std::function<void(const MouseUpEvent&, Window&, App&)> listener) {
  mouse_.push_back([button, listener = std::move(listener)](const MouseEvent& e, Window& w, App& app) {
    if (auto* up = std::get_if<MouseUpEvent>(&e); up && up->button == button) listener(*up, w, app);
  });
  return *this;
}

Div& Div::on_mouse_move(std::function<void(const MouseMoveEvent&, Window&, App&)> listener) {
  mouse_.push_back([listener = std::move(listener)](const MouseEvent& e, Window& w, App& app) {
    if (auto* move = std::get_if<MouseMoveEvent>(&e)) listener(*move, w, app);
  });
  return *this;
}

Div& Div::on_scroll_wheel(std::function<void(const ScrollWheelEvent&, Window&, App&)> listener) {
  mouse_.push_back([listener = std::move(listener)](const MouseEvent& e, Window& w, App& app) {
    if (auto* wheel = std::get_if<ScrollWheelEvent>(&e)) listener(*wheel, w, app);
  });
  return *this;
}

Div& Div::on_click(ClickListener listener) {
  click_.push_back(std::move(listener));
  return *this;
}

Div& Div::on_drop(DropListener listener) {
  drop_.push_back(std::move(listener));
  return *this;
}

Div& Div::on_key_down(KeyDownListener listener) {
  key_down_.push_back(std::move(listener));
  return *this;
}

LayoutId Div::request_layout(Window& window, App& app) {
  bool styled_text = has_text_style(style_.text);
  // Pushed around the children's calls alone, so they are measured under this text style and the
  // div's siblings are not.
  if (styled_text) window.push_text_style(style_.text);
  child_layout_.clear();
  child_layout_.reserve(children_.size());
  // Children go first because the div's own layout entry takes their ids. child_layout_[i] belongs
  // to children_[i], a pairing prepaint relies on.
  for (auto& c : children_) child_layout_.push_back(c->request_layout(window, app));
  if (styled_text) window.pop_text_style();
  layout_id_ = window.layout().add(style_.layout, child_layout_);
  return layout_id_;
}

bool Div::clips() const {
  return style_.layout.overflow_x != Overflow::Visible || style_.layout.overflow_y != Overflow::Visible;
}

// The padding box along the clipped axes; unbounded along the others.
Bounds Div::clip_bounds(Bounds b) const {
  const auto& border = style_.layout.border;
  Bounds inner{{b.left() + border.left, b.top() + border.top},
               {b.size.width - border.left - border.right, b.size.height - border.top - border.bottom}};
  // With x visible and y hidden the result is a band from -1e7 to 1e7 across, cut at the top and
  // bottom only.
  if (style_.layout.overflow_x == Overflow::Visible) {
    inner.origin.x = -kUnbounded;
    inner.size.width = 2 * kUnbounded;
  }
  if (style_.layout.overflow_y == Overflow::Visible) {
    inner.origin.y = -kUnbounded;
    inner.size.height = 2 * kUnbounded;
  }
  return inner;
}

bool Div::needs_dispatch_node() const { return focus_ || key_context_ || !key_down_.empty() || !actions_.empty(); }

namespace {

// `offset` (0 or negative) in whole steps: `towards` says which way a part step goes (+1: on,
// -1: back, 0: the nearer).
float snapped(float offset, float step, int towards) {
  // Leaving the slack aside, a step of 20 and an offset of -45 give k = 2.25: +1 snaps to -60,
  // while -1 and 0 snap to -40.
  const float k = -offset / step;
  // Without the slack, a rounding error just past a whole step would move the offset one full step
  // too far.
  const float slack = ScrollHandle::kSnapSlack;
  return -step * (towards > 0 ? std::ceil(k - slack) : towards < 0 ? std::floor(k + slack) : std::round(k));
}

// The sideways shift a wheel event asks of a strip that scrolls in steps: a notch is one step,
// pixels (a touchpad) count until they make one.
float snapped_wheel(const ScrollDelta& delta, float d, ScrollHandle::State& s) {
  // The zero check matters because copysign would return a whole step even for no movement.
  if (delta.unit == ScrollDelta::Unit::Lines) return d == 0 ? 0 : std::copysign(s.snap_x, d);
  // The remainder stays in the shared state between events. With a step of 20, a move of 12 pixels
  // returns 0 and keeps 12; another 12 makes 24, returns 20 and keeps 4.
  s.wheel_rest += d;
  const float steps = std::trunc(s.wheel_rest / s.snap_x);
  s.wheel_rest -= steps * s.snap_x;
  return steps * s.snap_x;
}

}  // namespace

Point Div::prepare_scroll(Bounds b, Window& window) {
  const LayoutStyle& ls = style_.layout;
  bool scroll_x = ls.overflow_x == Overflow::Scroll, scroll_y = ls.overflow_y == Overflow::Scroll;
  // A scrolling div without a handle asks the window for one under its id. With neither handle nor
  // id it gets no wheel listener and its children are not shifted.
  if (!scroll_ && (scroll_x || scroll_y) && id_) scroll_ = window.scroll_state(*id_);
  if (!scroll_) return {};
  auto& st = scroll_->state();
  st.bounds = {{b.left() + ls.border.left, b.top() + ls.border.top},
               {b.size.width - ls.border.left - ls.border.right, b.size.height - ls.border.top - ls.border.bottom}};
  st.content = window.layout().content_size(layout_id_);
  st.snap_x = scroll_x ? snap_x_ : 0;
  int towards = 0;
  // An index past the last child is ignored, and the request is cleared below either way, so it
  // acts at most once.
  if (st.scroll_to && *st.scroll_to < child_layout_.size()) {
    Bounds child = window.layout().bounds(child_layout_[*st.scroll_to]);
    // Layout gives child bounds relative to the div's outer box; taking the border off makes them
    // comparable with the visible area. In an area 100 high, a child from 130 to 150 at offset 0
    // sets the offset to -50, while one already in full view changes nothing.
    float top = child.top() - ls.border.top, bottom = child.bottom() - ls.border.top;
    float left = child.left() - ls.border.left, right = child.right() - ls.border.left;
    if (top + st.offset.y < 0) st.offset.y = -top;
    else if (bottom + st.offset.y > st.bounds.size.height) st.offset.y = st.bounds.size.height - bottom;
    if (left + st.offset.x < 0) st.offset.x = -left, towards = -1;
    else if (right + st.offset.x > st.bounds.size.width) st.offset.x = st.bounds.size.width - right, towards = 1;
  }
  st.scroll_to.reset();
  // A child revealed at the left rounds back and one at the right rounds on, so snapping cannot
  // hide the edge just brought into view. The clamp must follow, since rounding on may overshoot
  // the end of the content.
  if (st.snap_x > 0) st.offset.x = snapped(st.offset.x, st.snap_x, towards);
  Point max = scroll_->max_offset();
  // Offsets run from 0 at the start down to -max at the end; an axis that does not scroll is held
  // at 0.
  st.offset.x = scroll_x ? std::clamp(st.offset.x, -max.x, 0.0f) : 0;
  st.offset.y = scroll_y ? std::clamp(st.offset.y, -max.y, 0.0f) : 0;
  // The listener captures a copy of the handle instead of the div, so it does not depend on the
  // element still existing when the wheel turns.
  window.on_mouse_event(hitbox_, [handle = *scroll_, scroll_x, scroll_y](const MouseEvent& e, Window& w, App&) {
    auto* wheel = std::get_if<ScrollWheelEvent>(&e);
    if (!wheel) return;
    auto& s = handle.state();
    // The limit is read when the event arrives, not captured, so it follows the handle's current
    // state.
    Point d = wheel->delta.pixels(), max_off = handle.max_offset(), old = s.offset;
    // A wheel over a list that only scrolls sideways moves it sideways.
    if (scroll_x && !scroll_y && d.x == 0) d.x = d.y;
    if (scroll_x && s.snap_x > 0) d.x = snapped_wheel(wheel->delta, d.x, s);
    if (scroll_x) s.offset.x = std::clamp(s.offset.x + d.x, -max_off.x, 0.0f);
    if (scroll_y) s.offset.y = std::clamp(s.offset.y + d.y, -max_off.y, 0.0f);
    if (s.offset == old) return;  // let an outer scroller take what this one cannot use
    w.refresh();
    w.stop_propagation();
  });
  return st.offset;
}

void Div::register_listeners(Bounds b, Window& window) {
  for (auto& l : mouse_) window.on_mouse_event(hitbox_, std::move(l));
  for (auto& l : click_) window.on_click(hitbox_, std::move(l));
  for (auto& l : drop_) window.on_drop(hitbox_, std::move(l));
  if (drag_payload_) window.set_drag_source(hitbox_, std::move(*drag_payload_));
  for (auto& d : drag_moves_) window.on_drag_move(d.type, b, std::move(d.listener));
  if (tooltip_) window.set_tooltip(hitbox_, std::move(tooltip_));
  if (style_.cursor) window.set_cursor(hitbox_, *style_.cursor);
  for (auto& l : key_down_) window.on_key_down(std::move(l));
  for (auto& [type, l] : actions_) window.on_action(type, std::move(l));
}

void Div::prepaint(Bounds b, Window& window, App& app) {
  hitbox_ = window.insert_hitbox(b, id_);
  if (id_) window.record_bounds(*id_, b);
  // Looked up before the div pushes its own group further down, so a div that names a group and
  // watches the same name does not find itself.
  if (group_hover_name_) group_hitbox_ = window.group_hitbox(*group_hover_name_);
  bool node = needs_dispatch_node();
  // Must come before register_listeners, whose key and action listeners are passed without a
  // hitbox. It stays pushed through the child loop, so the children's nodes nest inside it.
  if (node) window.push_dispatch_node(focus_, key_context_);
  register_listeners(b, window);
  // Needs the hitbox inserted above, and must run before the child loop because its result shifts
  // the children.
  Point scroll = prepare_scroll(b, window);

  if (group_) window.push_group(*group_, hitbox_);
  // Pushed after the div's own hitbox is inserted, so the mask is in force for the children but
  // not for the div itself.
  if (clips()) window.push_content_mask(clip_bounds(b));
  window.push_hitbox_parent(hitbox_);
  child_bounds_.clear();
  for (size_t i = 0; i < children_.size(); ++i) {
    // A child at y 130 in a div at y 200, scrolled by -50, lands at 280 in the window.
    Bounds cb = translate(window.layout().bounds(child_layout_[i]), b.origin + scroll);
    child_bounds_.push_back(cb);
    children_[i]->prepaint(cb, window, app);
  }
  if (scroll_) scroll_->state().children = child_bounds_;
  window.pop_hitbox_parent();
  if (clips()) window.pop_content_mask();
  if (group_) window.pop_group();
  if (node) window.pop_dispatch_node();
}

void Div::paint(Bounds b, Window& window, App& app) {
  // Points at the plain style unless a hover applies, which saves copying the style in the usual
  // case.
  const Style* s = &style_;
  Style refined;
  bool group_hovered = group_hover_ && group_hitbox_ && window.is_hovered(*group_hitbox_);
  bool hovered = hover_ && window.is_hovered(hitbox_);
  if (group_hovered || hovered) {
    refined = style_;
    StyleRefiner r(refined);
    // The group's refinement goes first, so the div's own hover wins where both set the same
    // property.
    if (group_hovered) group_hover_(r);
    if (hovered) hover_(r);
    s = &refined;
  }
  // The hover style reaches the box alone: layout is already settled, and the clip and the child
  // positions come from the plain style and from prepaint.
  paint_box(*s, b, window);
  if (clips()) window.push_content_mask(clip_bounds(b));
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->paint(child_bounds_[i], window, app);
  if (clips()) window.pop_content_mask();
}

}  // namespace vyr::ui
