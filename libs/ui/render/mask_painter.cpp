#include "ui/render/mask_painter.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>
#include <numbers>

namespace vyr::ui {
namespace {

struct Box {
  float left, top, right, bottom;
  Corners<float> radii;
};

// Signed distance from (x, y) to the rounded box, negative inside.
float signed_distance(const Box& box, float x, float y) {
  float hx = (box.right - box.left) / 2, hy = (box.bottom - box.top) / 2;
  if (hx <= 0 || hy <= 0) return 1e9f;
  float dx = x - (box.left + hx), dy = y - (box.top + hy);
  float r = dx < 0 ? (dy < 0 ? box.radii.top_left : box.radii.bottom_left)
                   : (dy < 0 ? box.radii.top_right : box.radii.bottom_right);
  r = std::min({r, hx, hy});
  float qx = std::abs(dx) - hx + r, qy = std::abs(dy) - hy + r;
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

float coverage(const Box& box, float x, float y) { return std::clamp(0.5f - signed_distance(box, x, y), 0.0f, 1.0f); }

// The box inside the border; its corners shrink by the wider of the two borders meeting there.
Box inner_box(const Box& outer, const Edges<float>& w) {
  auto shrink = [](float r, float a, float b) { return std::max(0.0f, r - std::max(a, b)); };
  return {outer.left + w.left,
          outer.top + w.top,
          outer.right - w.right,
          outer.bottom - w.bottom,
          {shrink(outer.radii.top_left, w.top, w.left), shrink(outer.radii.top_right, w.top, w.right),
           shrink(outer.radii.bottom_right, w.bottom, w.right), shrink(outer.radii.bottom_left, w.bottom, w.left)}};
}

Rgba8 lerp(Rgba8 a, Rgba8 b, float t) {
  auto mix = [t](uint8_t x, uint8_t y) {
    return static_cast<uint8_t>(std::lround(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t));
  };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

// Two colours covering disjoint parts of a pixel, as one straight-alpha colour.
Rgba8 combine(Rgba8 a, float cover_a, Rgba8 b, float cover_b) {
  float wa = static_cast<float>(a.a) / 255 * cover_a, wb = static_cast<float>(b.a) / 255 * cover_b;
  float total = wa + wb;
  if (total <= 0) return {};
  auto channel = [&](uint8_t x, uint8_t y) {
    return static_cast<uint8_t>(std::lround((static_cast<float>(x) * wa + static_cast<float>(y) * wb) / total));
  };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b),
          static_cast<uint8_t>(std::lround(std::min(total, 1.0f) * 255))};
}

bool has_border(const Edges<float>& w) { return w.top > 0 || w.right > 0 || w.bottom > 0 || w.left > 0; }

// Box sizes whose three successive box blurs approximate a Gaussian of `sigma`.
std::array<int, 3> box_sizes(float sigma) {
  float ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  int upper = lower + 2;
  float m = (12 * sigma * sigma - 3.0f * static_cast<float>(lower * lower) - 12.0f * static_cast<float>(lower) - 9) /
            (-4.0f * static_cast<float>(lower) - 4);
  int small_count = static_cast<int>(std::lround(m));
  std::array<int, 3> sizes{};
  for (int i = 0; i < 3; ++i) sizes[static_cast<size_t>(i)] = i < small_count ? lower : upper;
  return sizes;
}

// One box blur of `radius` along a row of `count` values; outside counts as 0.
void blur_row(float* data, int count, int radius, std::vector<float>& scratch) {
  scratch.assign(static_cast<size_t>(count), 0);
  float sum = 0;
  float scale = 1.0f / static_cast<float>(2 * radius + 1);
  auto value = [&](int i) { return i >= 0 && i < count ? data[i] : 0.0f; };
  for (int i = -radius; i <= radius; ++i) sum += value(i);
  for (int i = 0; i < count; ++i) {
    scratch[static_cast<size_t>(i)] = sum * scale;
    sum += value(i + radius + 1) - value(i - radius);
  }
  std::copy(scratch.begin(), scratch.end(), data);
}

// The same box blur down every column at once, a row at a time: walking memory in order instead of a column's
// stride keeps a large mask in the cache.
void blur_columns(std::vector<float>& mask, int width, int height, int radius, std::vector<float>& source) {
  source = mask;
  auto w = static_cast<size_t>(width);
  float scale = 1.0f / static_cast<float>(2 * radius + 1);
  std::vector<float> sums(w, 0.0f);
  const std::vector<float> outside(w, 0.0f);
  auto row = [&](int y) { return y >= 0 && y < height ? &source[static_cast<size_t>(y) * w] : outside.data(); };
  for (int y = -radius; y <= radius; ++y) {
    const float* in = row(y);
    for (size_t x = 0; x < w; ++x) sums[x] += in[x];
  }
  for (int y = 0; y < height; ++y) {
    float* out = &mask[static_cast<size_t>(y) * w];
    const float* entering = row(y + radius + 1);
    const float* leaving = row(y - radius);
    for (size_t x = 0; x < w; ++x) {
      out[x] = sums[x] * scale;
      sums[x] += entering[x] - leaving[x];
    }
  }
}

void gaussian_blur(std::vector<float>& mask, int width, int height, float sigma) {
  if (sigma <= 0) return;
  std::vector<float> scratch;
  for (int size : box_sizes(sigma)) {
    int radius = (size - 1) / 2;
    if (radius <= 0) continue;
    for (int y = 0; y < height; ++y) blur_row(&mask[static_cast<size_t>(y * width)], width, radius, scratch);
    blur_columns(mask, width, height, radius, scratch);
  }
}

// A `cols` x `rows` grid of values at (x, y) in cell coordinates (cell centres on integers), edges clamped.
float sample_bilinear(const std::vector<float>& grid, int cols, int rows, float x, float y) {
  x = std::clamp(x, 0.0f, static_cast<float>(cols - 1));
  y = std::clamp(y, 0.0f, static_cast<float>(rows - 1));
  int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  int x1 = std::min(x0 + 1, cols - 1), y1 = std::min(y0 + 1, rows - 1);
  float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  auto at = [&](int cx, int cy) { return grid[static_cast<size_t>(cy * cols + cx)]; };
  float upper = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
  float lower = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
  return upper + (lower - upper) * fy;
}

// `source` at (x, y) in texel coordinates (texel centres on integers), edges clamped; weights go through
// premultiplied colour so a transparent texel's colour never bleeds into its neighbours.
Rgba8 sample_bilinear(const RgbaImage& source, float x, float y) {
  x = std::clamp(x, 0.0f, static_cast<float>(source.width - 1));
  y = std::clamp(y, 0.0f, static_cast<float>(source.height - 1));
  int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  int x1 = std::min(x0 + 1, source.width - 1), y1 = std::min(y0 + 1, source.height - 1);
  float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  float r = 0, g = 0, b = 0, a = 0;
  auto add = [&](int sx, int sy, float weight) {
    const Rgba8& p = source.at(sx, sy);
    float w = weight * static_cast<float>(p.a);
    r += w * static_cast<float>(p.r);
    g += w * static_cast<float>(p.g);
    b += w * static_cast<float>(p.b);
    a += w;
  };
  add(x0, y0, (1 - fx) * (1 - fy));
  add(x1, y0, fx * (1 - fy));
  add(x0, y1, (1 - fx) * fy);
  add(x1, y1, fx * fy);
  if (a <= 0) return {};
  auto channel = [a](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v / a, 0.0f, 255.0f))); };
  return {channel(r), channel(g), channel(b), static_cast<uint8_t>(std::lround(std::clamp(a, 0.0f, 255.0f)))};
}

}  // namespace

RgbaImage paint_quad(int width, int height, const QuadLook& look) {
  RgbaImage image(width, height);
  Box outer{0, 0, static_cast<float>(width), static_cast<float>(height), look.radii};
  bool bordered = has_border(look.border_widths) && look.border_color.a > 0;
  Box inner = bordered ? inner_box(outer, look.border_widths) : outer;
  for (int y = 0; y < height; ++y) {
    float cy = static_cast<float>(y) + 0.5f;
    Rgba8 fill = lerp(look.fill_top, look.fill_bottom, cy / static_cast<float>(height));
    for (int x = 0; x < width; ++x) {
      float cx = static_cast<float>(x) + 0.5f;
      float out = coverage(outer, cx, cy);
      float in = bordered ? std::min(coverage(inner, cx, cy), out) : out;
      image.at(x, y) = combine(fill, in, look.border_color, out - in);
    }
  }
  return image;
}

RgbaImage paint_shadow(int width, int height, const Corners<float>& radii, float sigma, int margin, Rgba8 color) {
  int w = width + 2 * margin, h = height + 2 * margin;
  // A wide blur keeps nothing finer than a quarter of its deviation, so the mask is blurred on cells that size
  // and sampled back up: the same shadow to within a level of alpha, for a fraction of the work. The cells lie
  // centred over the image (one spare cell around when coarse), so the shadow stays symmetric.
  int step = std::max(1, static_cast<int>(sigma / 4));
  int pad = step > 1 ? 1 : 0;
  int cols = (w + step - 1) / step + 2 * pad, rows = (h + step - 1) / step + 2 * pad;
  auto s = static_cast<float>(step);
  float left = static_cast<float>(cols * step - w) / 2, top = static_cast<float>(rows * step - h) / 2;
  Box box{(static_cast<float>(margin) + left) / s,
          (static_cast<float>(margin) + top) / s,
          (static_cast<float>(margin + width) + left) / s,
          (static_cast<float>(margin + height) + top) / s,
          {radii.top_left / s, radii.top_right / s, radii.bottom_right / s, radii.bottom_left / s}};
  std::vector<float> mask(static_cast<size_t>(cols) * static_cast<size_t>(rows));
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      mask[static_cast<size_t>(y * cols + x)] =
          coverage(box, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    }
  }
  gaussian_blur(mask, cols, rows, sigma / s);
  RgbaImage image(w, h);
  for (int y = 0; y < h; ++y) {
    float v = (static_cast<float>(y) + 0.5f + top) / s - 0.5f;
    for (int x = 0; x < w; ++x) {
      float u = (static_cast<float>(x) + 0.5f + left) / s - 0.5f;
      float value = std::clamp(sample_bilinear(mask, cols, rows, u, v), 0.0f, 1.0f);
      image.at(x, y) = {color.r, color.g, color.b, static_cast<uint8_t>(std::lround(value * color.a))};
    }
  }
  return image;
}

RgbaImage paint_rounded_image(const RgbaImage& source, int width, int height, const Corners<float>& radii) {
  RgbaImage image(width, height);
  if (source.width <= 0 || source.height <= 0) return image;
  Box box{0, 0, static_cast<float>(width), static_cast<float>(height), radii};
  float step_x = static_cast<float>(source.width) / static_cast<float>(width);
  float step_y = static_cast<float>(source.height) / static_cast<float>(height);
  for (int y = 0; y < height; ++y) {
    float cy = static_cast<float>(y) + 0.5f;
    for (int x = 0; x < width; ++x) {
      float cx = static_cast<float>(x) + 0.5f;
      float cover = coverage(box, cx, cy);
      if (cover <= 0) continue;
      Rgba8 p = sample_bilinear(source, cx * step_x - 0.5f, cy * step_y - 0.5f);
      p.a = static_cast<uint8_t>(std::lround(static_cast<float>(p.a) * cover));
      image.at(x, y) = p;
    }
  }
  return image;
}

RgbaImage paint_wave(int period, float amplitude, float thickness, Rgba8 color) {
  int height = static_cast<int>(std::ceil(2 * amplitude + thickness)) + 2;
  RgbaImage image(period, height);
  float middle = static_cast<float>(height) / 2;
  auto wave_y = [&](float x) {
    return middle + amplitude * std::sin(2 * std::numbers::pi_v<float> * x / static_cast<float>(period));
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < period; ++x) {
      float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
      float nearest = 1e9f;
      // The curve is periodic, so sampling it past the tile's ends keeps the tiles seamless.
      for (float sx = cx - 2 * amplitude - thickness; sx <= cx + 2 * amplitude + thickness; sx += 0.125f) {
        nearest = std::min(nearest, std::hypot(sx - cx, wave_y(sx) - cy));
      }
      float cover = std::clamp(thickness / 2 + 0.5f - nearest, 0.0f, 1.0f);
      image.at(x, y) = {color.r, color.g, color.b, static_cast<uint8_t>(std::lround(cover * color.a))};
    }
  }
  return image;
}

}  // namespace vyr::ui
