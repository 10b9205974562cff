/*
 * Checks the flexbox layout engine without a window or fonts. Each test adds nodes from the leaves
 * up, because a parent is given the ids of its children, then computes the tree for an available
 * size and reads the bounds. Styles are written with the same refiner calls that elements use and
 * reduced to their layout part. Leaves with text are replaced by measure functions with simple
 * arithmetic, so the expected numbers can be worked out by hand.
 */
#include "ui/layout.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/styled.hpp"

namespace vyr::ui {
namespace {

// The refiner writes into the local Style, of which only the layout part is returned, since the
// engine takes nothing else.
template <typename F>
LayoutStyle styled(F&& f) {
  Style s;
  StyleRefiner r(s);
  f(r);
  return s.layout;
}

void expect_bounds(const Bounds& b, float x, float y, float w, float h) {
  EXPECT_NEAR(b.origin.x, x, 0.01);
  EXPECT_NEAR(b.origin.y, y, 0.01);
  EXPECT_NEAR(b.size.width, w, 0.01);
  EXPECT_NEAR(b.size.height, h, 0.01);
}

// A leaf whose text is 400 px long and 10 px a line, wrapping at the width it is given.
MeasureFn wrapping_text() {
  // A given width is used as it is; otherwise the text takes what is available, up to 400 px. At
  // 90 px it needs 400 / 90 = 4.4 lines, rounded up to 5, and is 50 px high.
  return [](std::optional<float> w, std::optional<float>, float available_width) {
    float width = w ? *w : std::min(400.0f, available_width);
    // An available width of 0 asks for the narrowest the text can be; it also keeps the division
    // below from dividing by zero.
    if (available_width == 0 && !w) width = 40;  // its longest word
    return Size{width, std::ceil(400.0f / width) * 10};
  };
}

TEST(Layout, RowPlacesFixedChildrenWithGapPaddingAndStretch) {
  LayoutEngine e;
  LayoutId a = e.add(styled([](auto& s) { s.w(50); }), {});
  LayoutId b = e.add(styled([](auto& s) { s.w(60).margin_left(4); }), {});
  LayoutId root = e.add(styled([](auto& s) { s.flex_row().padding(10).gap(5).border(1); }), std::vector{a, b});
  e.compute(root, {300, 100});
  expect_bounds(e.bounds(root), 0, 0, 300, 100);
  // Border and padding put the content at 1 + 10 = 11, and stretching gives the children the
  // remaining 100 - 22 = 78 px of height. The left margin of b is added to the gap, not merged
  // with it.
  expect_bounds(e.bounds(a), 11, 11, 50, 78);
  expect_bounds(e.bounds(b), 11 + 50 + 5 + 4, 11, 60, 78);
}

TEST(Layout, GrowAndShrinkShareFreeSpace) {
  struct Case {
    const char* name;
    float width;
    float a_basis, a_grow, a_shrink;
    float b_basis, b_grow, b_shrink;
    float a_expected, b_expected;
  };
  // Growing shares the 200 px left over 1 to 2. Shrinking weighs the factor by the basis: 100 px
  // are missing and the weights are 150 and 450, so the items lose 25 and 75. Factors that add up
  // to less than one hand out just that part: 0.25 of 200 px each, with 100 px left empty.
  const Case cases[] = {
      {"grow by factor", 300, 50, 1, 1, 50, 2, 1, 50 + 200.0f / 3, 50 + 400.0f / 3},
      {"shrink weighted by basis", 200, 150, 0, 1, 150, 0, 3, 125, 75},
      {"no grow leaves space", 300, 50, 0, 1, 50, 0, 1, 50, 50},
      {"grow factors below one take a share", 200, 0, 0.25f, 1, 0, 0.25f, 1, 50, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutEngine e;
    LayoutId a = e.add(styled([&](auto& s) { s.basis(c.a_basis).grow(c.a_grow).shrink(c.a_shrink).overflow_hidden(); }), {});
    LayoutId b = e.add(styled([&](auto& s) { s.basis(c.b_basis).grow(c.b_grow).shrink(c.b_shrink).overflow_hidden(); }), {});
    LayoutId root = e.add(styled([&](auto& s) { s.flex_row().w(c.width).h(20); }), std::vector{a, b});
    e.compute(root, {1000, 1000});
    EXPECT_NEAR(e.bounds(a).size.width, c.a_expected, 0.01);
    EXPECT_NEAR(e.bounds(b).size.width, c.b_expected, 0.01);
    EXPECT_NEAR(e.bounds(b).origin.x, c.a_expected, 0.01);
  }
}

TEST(Layout, MinAndMaxClampFlexibleItemsAndRedistribute) {
  LayoutEngine e;
  // With c at 100 px, a and b would get 100 px each; a stops at its maximum of 80 and the 20 px it
  // cannot use go to b.
  LayoutId a = e.add(styled([](auto& s) { s.grow().max_w(80); }), {});
  LayoutId b = e.add(styled([](auto& s) { s.grow(); }), {});
  LayoutId c = e.add(styled([](auto& s) { s.w(100).min_w(90).overflow_hidden(); }), {});
  LayoutId root = e.add(styled([](auto& s) { s.flex_row(); }), std::vector{a, b, c});
  e.compute(root, {300, 10});
  expect_bounds(e.bounds(a), 0, 0, 80, 10);
  expect_bounds(e.bounds(b), 80, 0, 120, 10);
  expect_bounds(e.bounds(c), 200, 0, 100, 10);

  // Too little room: the overflow-hidden item shrinks only to its min width.
  e.compute(root, {80, 10});
  expect_bounds(e.bounds(c), 0, 0, 90, 10);
}

TEST(Layout, ContentDoesNotShrinkBelowItsMinContentUnlessClipped) {
  LayoutEngine e;
  // The leaf reports 120 px when no width is set, however little is available. That is its
  // minimum, so in a 100 px row the clipped neighbour gives up all of its 50 px and the row still
  // overflows.
  LayoutId text = e.add_leaf({}, [](std::optional<float> w, std::optional<float>, float) {
    return Size{w.value_or(120), 10};
  });
  LayoutId clipped = e.add(styled([](auto& s) { s.w(50).overflow_hidden(); }), {});
  LayoutId root = e.add(styled([](auto& s) { s.flex_row(); }), std::vector{text, clipped});
  e.compute(root, {100, 10});
  expect_bounds(e.bounds(text), 0, 0, 120, 10);
  expect_bounds(e.bounds(clipped), 120, 0, 0, 10);
}

TEST(Layout, ColumnSizesFromContentAndAlignsAcrossAndAlong) {
  LayoutEngine e;
  LayoutId a = e.add(styled([](auto& s) { s.w(40).h(10); }), {});
  LayoutId b = e.add(styled([](auto& s) { s.w(60).h(20).margin_top(5); }), {});
  // The column is stretched to 200 px, so a is centred in the 196 px inside the padding: 2 + (196
  // - 40) / 2 = 80. The top margin of b puts it at 2 + 10 + 5 = 17.
  LayoutId inner = e.add(styled([](auto& s) { s.items_center().padding(2); }), std::vector{a, b});
  LayoutId end = e.add(styled([](auto& s) { s.w(10).h(10).self_end(); }), {});
  LayoutId root = e.add(styled([](auto& s) { s.w(200).h(100).justify_between(); }), std::vector{inner, end});
  e.compute(root, {500, 500});
  expect_bounds(e.bounds(inner), 0, 0, 200, 2 + 10 + 5 + 20 + 2);
  expect_bounds(e.bounds(a), 80, 2, 40, 10);
  expect_bounds(e.bounds(b), 70, 17, 60, 20);
  expect_bounds(e.bounds(end), 190, 90, 10, 10);

  LayoutId c1 = e.add(styled([](auto& s) { s.h(10); }), {});
  LayoutId c2 = e.add(styled([](auto& s) { s.h(10); }), {});
  // The children and the gap take 30 of 100 px; half of the remaining 70 goes above them, which
  // puts the first at 35.
  LayoutId centered = e.add(styled([](auto& s) { s.h(100).justify_center().gap(10); }), std::vector{c1, c2});
  e.compute(centered, {50, 500});
  expect_bounds(e.bounds(c1), 0, 35, 50, 10);
  expect_bounds(e.bounds(c2), 0, 55, 50, 10);
}

TEST(Layout, AbsoluteChildrenAreplacedByInsetsInThePaddingBox) {
  LayoutEngine e;
  LayoutId corner = e.add(styled([](auto& s) { s.absolute().top(-5).right(10).size(20); }), {});
  LayoutId stretched = e.add(styled([](auto& s) { s.absolute().left(0).right(0).bottom(0).h(8); }), {});
  LayoutId flow = e.add(styled([](auto& s) { s.h(30); }), {});
  // The insets count from the inner edge of the border and ignore the padding: the box is 198 x 98
  // px and starts at (1, 1). The flow child comes last but sits at the top of the content, because
  // absolute siblings take no room.
  LayoutId root = e.add(styled([](auto& s) { s.w(200).h(100).border(1).padding(10); }), std::vector{corner, stretched, flow});
  e.compute(root, {500, 500});
  expect_bounds(e.bounds(corner), 1 + 198 - 10 - 20, 1 - 5, 20, 20);
  expect_bounds(e.bounds(stretched), 1, 1 + 98 - 8, 198, 8);
  expect_bounds(e.bounds(flow), 11, 11, 178, 30);
}

TEST(Layout, PercentagesResolveAgainstTheParentContentBox) {
  LayoutEngine e;
  LayoutId half = e.add(styled([](auto& s) { s.w(pct(50)).h(pct(25)); }), {});
  LayoutId capped = e.add(styled([](auto& s) { s.w(300).max_w(pct(75)).h(5); }), {});
  // The padding leaves a content box of 180 x 100, so 50% is 90, 25% is 25 and the 75% cap cuts
  // 300 down to 135.
  LayoutId root = e.add(styled([](auto& s) { s.size_full().padding(10).items_start(); }), std::vector{half, capped});
  e.compute(root, {200, 120});
  expect_bounds(e.bounds(root), 0, 0, 200, 120);
  expect_bounds(e.bounds(half), 10, 10, 90, 25);
  expect_bounds(e.bounds(capped), 10, 35, 135, 5);
}

TEST(Layout, WrappingTextTakesHeightFromTheStretchedWidth) {
  LayoutEngine e;
  LayoutId text = e.add_leaf({}, wrapping_text());
  // The maximum of 100 applies to the card with its padding, which leaves the text 90 px; its
  // height must be measured at that width, not at its natural 400.
  LayoutId card = e.add(styled([](auto& s) { s.max_w(100).padding(5); }), std::vector{text});
  LayoutId root = e.add(styled([](auto& s) { s.items_start(); }), std::vector{card});
  e.compute(root, {500, 500});
  expect_bounds(e.bounds(card), 0, 0, 100, 5 + 50 + 5);  // 90 px wide text: 5 lines
  expect_bounds(e.bounds(text), 5, 5, 90, 50);
}

TEST(Layout, HalfPixelBordersAndContentSizeForScrolling) {
  LayoutEngine e;
  std::vector<LayoutId> rows;
  for (int i = 0; i < 5; ++i) rows.push_back(e.add(styled([](auto& s) { s.h(30).flex_none(); }), {}));
  // The rows keep their 30 px and overflow the box. The content size counts them and the bottom
  // padding, 5 * 30 + 4 = 154, but not the 0.5 px border, which does move the rows down.
  LayoutId list = e.add(styled([](auto& s) { s.h(100).border_top(0.5).padding_bottom(4).overflow_y_scroll(); }), rows);
  e.compute(list, {80, 500});
  expect_bounds(e.bounds(rows[0]), 0, 0.5, 80, 30);
  expect_bounds(e.bounds(rows[4]), 0, 120.5, 80, 30);
  EXPECT_NEAR(e.content_size(list).height, 154, 0.01);
  EXPECT_NEAR(e.content_size(list).width, 80, 0.01);
}

// Each level of nested columns offers its content a different available height; a text flows
// across the width only, so those asks must reuse its measurement instead of repeating it.
TEST(Layout, NestedColumnsReuseTheTextMeasurementAcrossAvailableHeights) {
  LayoutEngine e;
  int measured = 0;
  MeasureFn text = wrapping_text();
  LayoutId node = e.add_leaf({}, [&](std::optional<float> w, std::optional<float> h, float available_width) {
    ++measured;
    return text(w, h, available_width);
  });
  // node moves up to the new parent at each level, so the id of the text leaf is kept here.
  LayoutId leaf = node;
  for (int level = 0; level < 10; ++level) {
    LayoutId header = e.add(styled([](auto& s) { s.h(10); }), {});
    node = e.add(styled([](auto& s) { s.padding(1); }), std::vector{header, node});
  }
  e.compute(node, {300, 400});
  // Bounds are relative to the parent: the leaf is at (1, 11) below a padding of 1 and a header of
  // 10, although it is ten levels deep. The ten paddings take 20 px off the width of 300.
  expect_bounds(e.bounds(leaf), 1, 11, 280, 20);  // 280 px wide: 2 lines of 10 px
  // A few measurements are allowed for different widths, but the count must not grow with the ten
  // levels.
  EXPECT_LE(measured, 4);
}

}  // namespace
}  // namespace vyr::ui
