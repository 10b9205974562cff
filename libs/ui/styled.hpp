/*
 * Gives a class chainable setters that write into a Style it supplies. A setter wraps its change
 * in a small lambda and passes it to set(), which fetches the Style through the derived class's
 * style(), applies the lambda at once and returns the derived object for the next call. Calls
 * therefore take effect in the order written, and where two touch the same field the later one
 * wins, except for shadows, which add up. StyleRefiner offers the same setters over a Style owned
 * elsewhere.
 */
#pragma once

// Fluent style setters shared by divs and by hover refinements: `div().flex_row().gap(4).bg(c)`.

#include "ui/style.hpp"

namespace vyr::ui {

// Self must be the class that derives from Styled<Self>, and must have a style() returning a
// Style& that this base can call. Passing Self as a parameter lets the setters return the full
// type, so its own methods can follow in the chain without virtual calls.
template <typename Self>
class Styled {
 public:
  // Layout
  Self& flex_row() { return set([](Style& s) { s.layout.direction = FlexDirection::Row; }); }
  Self& flex_col() { return set([](Style& s) { s.layout.direction = FlexDirection::Column; }); }
  Self& gap(float v) { return set([=](Style& s) { s.layout.gap = v; }); }
  // Writes all four sides, so order matters: padding(8).padding_x(4) leaves 4 left and right and 8
  // above and below, while padding_x(4).padding(8) leaves 8 all round. The margin and border
  // setters work the same way.
  Self& padding(float v) { return set([=](Style& s) { s.layout.padding = {v, v, v, v}; }); }
  Self& padding_x(float v) { return set([=](Style& s) { s.layout.padding.left = s.layout.padding.right = v; }); }
  Self& padding_y(float v) { return set([=](Style& s) { s.layout.padding.top = s.layout.padding.bottom = v; }); }
  Self& padding_top(float v) { return set([=](Style& s) { s.layout.padding.top = v; }); }
  Self& padding_right(float v) { return set([=](Style& s) { s.layout.padding.right = v; }); }
  Self& padding_bottom(float v) { return set([=](Style& s) { s.layout.padding.bottom = v; }); }
  Self& padding_left(float v) { return set([=](Style& s) { s.layout.padding.left = v; }); }
  Self& margin(float v) { return set([=](Style& s) { s.layout.margin = {v, v, v, v}; }); }
  Self& margin_x(float v) { return set([=](Style& s) { s.layout.margin.left = s.layout.margin.right = v; }); }
  Self& margin_y(float v) { return set([=](Style& s) { s.layout.margin.top = s.layout.margin.bottom = v; }); }
  Self& margin_top(float v) { return set([=](Style& s) { s.layout.margin.top = v; }); }
  Self& margin_right(float v) { return set([=](Style& s) { s.layout.margin.right = v; }); }
  Self& margin_bottom(float v) { return set([=](Style& s) { s.layout.margin.bottom = v; }); }
  Self& margin_left(float v) { return set([=](Style& s) { s.layout.margin.left = v; }); }
  // Takes a Length, so w(200) means 200 px, w(pct(50)) half of the containing box, and
  // w(Length::auto_()) undoes an earlier width.
  Self& w(Length v) { return set([=](Style& s) { s.layout.width = v; }); }
  Self& h(Length v) { return set([=](Style& s) { s.layout.height = v; }); }
  Self& size(Length v) { return w(v).h(v); }
  Self& w_full() { return w(pct(100)); }
  Self& h_full() { return h(pct(100)); }
  Self& size_full() { return w_full().h_full(); }
  Self& min_w(Length v) { return set([=](Style& s) { s.layout.min_width = v; }); }
  Self& min_h(Length v) { return set([=](Style& s) { s.layout.min_height = v; }); }
  Self& max_w(Length v) { return set([=](Style& s) { s.layout.max_width = v; }); }
  Self& max_h(Length v) { return set([=](Style& s) { s.layout.max_height = v; }); }
  Self& basis(Length v) { return set([=](Style& s) { s.layout.basis = v; }); }
  Self& grow(float v = 1) { return set([=](Style& s) { s.layout.grow = v; }); }
  Self& shrink(float v = 1) { return set([=](Style& s) { s.layout.shrink = v; }); }
  // Clearing grow alone would not be enough, because shrink starts at 1 in LayoutStyle.
  Self& flex_none() { return grow(0).shrink(0); }
  Self& items_start() { return set([](Style& s) { s.layout.align_items = Align::Start; }); }
  Self& items_center() { return set([](Style& s) { s.layout.align_items = Align::Center; }); }
  Self& items_end() { return set([](Style& s) { s.layout.align_items = Align::End; }); }
  Self& self_start() { return set([](Style& s) { s.layout.align_self = Align::Start; }); }
  Self& self_center() { return set([](Style& s) { s.layout.align_self = Align::Center; }); }
  Self& self_end() { return set([](Style& s) { s.layout.align_self = Align::End; }); }
  Self& justify_start() { return set([](Style& s) { s.layout.justify = Justify::Start; }); }
  Self& justify_center() { return set([](Style& s) { s.layout.justify = Justify::Center; }); }
  Self& justify_end() { return set([](Style& s) { s.layout.justify = Justify::End; }); }
  Self& justify_between() { return set([](Style& s) { s.layout.justify = Justify::SpaceBetween; }); }
  Self& absolute() { return set([](Style& s) { s.layout.position = Position::Absolute; }); }
  Self& relative() { return set([](Style& s) { s.layout.position = Position::Relative; }); }
  Self& top(Length v) { return set([=](Style& s) { s.layout.inset.top = v; }); }
  Self& right(Length v) { return set([=](Style& s) { s.layout.inset.right = v; }); }
  Self& bottom(Length v) { return set([=](Style& s) { s.layout.inset.bottom = v; }); }
  Self& left(Length v) { return set([=](Style& s) { s.layout.inset.left = v; }); }
  // One value for all four edges; a later top() or left() can still change its own edge.
  Self& inset(Length v) { return top(v).right(v).bottom(v).left(v); }
  // Sets both axes, so a following overflow_y_scroll() leaves x hidden and makes y scroll.
  Self& overflow_hidden() { return overflow_x_hidden().overflow_y_hidden(); }
  Self& overflow_x_hidden() { return set([](Style& s) { s.layout.overflow_x = Overflow::Hidden; }); }
  Self& overflow_y_hidden() { return set([](Style& s) { s.layout.overflow_y = Overflow::Hidden; }); }
  Self& overflow_x_scroll() { return set([](Style& s) { s.layout.overflow_x = Overflow::Scroll; }); }
  Self& overflow_y_scroll() { return set([](Style& s) { s.layout.overflow_y = Overflow::Scroll; }); }

  // Box
  Self& border(float v) { return set([=](Style& s) { s.layout.border = {v, v, v, v}; }); }
  Self& border_top(float v) { return set([=](Style& s) { s.layout.border.top = v; }); }
  Self& border_right(float v) { return set([=](Style& s) { s.layout.border.right = v; }); }
  Self& border_bottom(float v) { return set([=](Style& s) { s.layout.border.bottom = v; }); }
  Self& border_left(float v) { return set([=](Style& s) { s.layout.border.left = v; }); }
  Self& border_color(Hsla c) { return set([=](Style& s) { s.border_color = c; }); }
  Self& rounded(float r) { return set([=](Style& s) { s.radii = {r, r, r, r}; }); }
  Self& rounded_corners(Corners<float> r) { return set([=](Style& s) { s.radii = r; }); }
  // Appends instead of replacing: two calls give two shadows, in call order. Refining a Style that
  // already has a shadow adds another to it.
  Self& shadow(BoxShadow sh) { return set([=](Style& s) { s.shadows.push_back(sh); }); }
  Self& bg(Fill f) { return set([=](Style& s) { s.background = f; }); }
  // The explicit Fill selects the overload above; passing plain `c` would call this function again
  // without end. Colours and gradients share one field, so the later of bg() and bg_gradient()
  // replaces the other.
  Self& bg(Hsla c) { return bg(Fill{c}); }
  Self& bg_gradient(Hsla top_color, Hsla bottom_color) { return bg(Fill{LinearGradient{top_color, bottom_color}}); }
  Self& cursor(CursorStyle c) { return set([=](Style& s) { s.cursor = c; }); }

  // Text handed down to the text inside
  Self& text_color(Hsla c) { return set([=](Style& s) { s.text.color = c; }); }
  // Also moves the line height while none is set: 20 px text resolves to 28 px lines.
  Self& text_size(float v) { return set([=](Style& s) { s.text.font_size = v; }); }
  Self& font_weight(FontWeight w) { return set([=](Style& s) { s.text.weight = w; }); }
  // italic(false) stores a value rather than clearing the field, so it turns off italics inherited
  // from outside. text_wrap(false) and text_ellipsis(false) do likewise.
  Self& italic(bool on = true) { return set([=](Style& s) { s.text.italic = on; }); }
  Self& font_family(std::string f) { return set([f = std::move(f)](Style& s) { s.text.family = f; }); }
  Self& font_fallbacks(std::vector<std::string> f) {
    return set([f = std::move(f)](Style& s) { s.text.fallbacks = f; });
  }
  Self& line_height(float v) { return set([=](Style& s) { s.text.line_height = v; }); }
  Self& text_wrap(bool on = true) { return set([=](Style& s) { s.text.wrap = on; }); }
  Self& text_ellipsis(bool on = true) { return set([=](Style& s) { s.text.ellipsis = on; }); }

 private:
  template <typename F>
  Self& set(F&& f) {
    // Valid only because Self derives from this very Styled<Self>; the cast is not checked at run
    // time.
    Self& self = static_cast<Self&>(*this);
    // Runs before set() returns, so the lambda and what it captured need to live no longer than
    // this call.
    f(self.style());
    return self;
  }
};

// A style refinement handed to hover callbacks: `.hover([](StyleRefiner& s) { s.bg(c); })`.
class StyleRefiner : public Styled<StyleRefiner> {
 public:
  // Keeps a reference, so `s` must outlive the refiner, and the setters change the caller's Style
  // directly.
  explicit StyleRefiner(Style& s) : style_(s) {}
  Style& style() { return style_; }

 private:
  Style& style_;
};

}  // namespace vyr::ui
