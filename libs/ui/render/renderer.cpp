#include "ui/render/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "ui/render/mask_painter.hpp"

namespace vyr::ui {
namespace {

// Cache keys are the raw bytes of everything a painted texture depends on.
class KeyBuilder {
 public:
  explicit KeyBuilder(char kind) { key_ += kind; }
  template <typename... T>
  KeyBuilder& add(const T&... values) {
    (append(values), ...);
    return *this;
  }
  std::string take() { return std::move(key_); }

 private:
  template <typename T>
  void append(const T& value) {
    static_assert(std::has_unique_object_representations_v<T> || std::is_floating_point_v<T>);
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    key_.append(bytes, sizeof(T));
  }
  std::string key_;
};

// Textures kept through frames drawn only in part before a full frame sorts out those still in use.
constexpr size_t kMaxKeptTextures = 1024;

// Opaque rectangles looked for above each primitive when finding hidden ones.
constexpr size_t kMaxCovers = 8;

// How long the strips are that the software renderer copies along a nine-slice's edges.
constexpr int kStripLength = 256;

bool contains(const SDL_Rect& outer, const SDL_Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

int device(float logical, float scale) { return static_cast<int>(std::lround(logical * scale)); }

SDL_Rect snap(const Bounds& b, float scale) {
  int left = device(b.left(), scale), top = device(b.top(), scale);
  return {left, top, device(b.right(), scale) - left, device(b.bottom(), scale) - top};
}

Edges<float> scaled(const Edges<float>& e, float s) { return {e.top * s, e.right * s, e.bottom * s, e.left * s}; }
Corners<float> scaled(const Corners<float>& c, float s) {
  return {c.top_left * s, c.top_right * s, c.bottom_right * s, c.bottom_left * s};
}
float largest(const Corners<float>& c) { return std::max({c.top_left, c.top_right, c.bottom_right, c.bottom_left}); }
float largest(const Edges<float>& e) { return std::max({e.top, e.right, e.bottom, e.left}); }

Rgba8 with_coverage(Rgba8 c, float coverage) {
  c.a = static_cast<uint8_t>(std::lround(static_cast<float>(c.a) * std::clamp(coverage, 0.0f, 1.0f)));
  return c;
}

// A border thinner than a device px becomes one px of proportionally lower alpha.
std::pair<int, float> border_band(float width) {
  if (width <= 0) return {0, 0};
  return {std::max(1, static_cast<int>(std::lround(width))), std::min(width, 1.0f)};
}

// Where a glyph's bitmap starts on the pen line, and the quarter-px variant drawn there: quarter-px variants keep
// text spacing even without blurring every glyph.
std::pair<float, GlyphKey> place_glyph(const PositionedGlyph& glyph, float scale) {
  float x = glyph.origin.x * scale;
  float pen = std::floor(x);
  auto subpixel = std::lround((x - pen) * 4);
  if (subpixel == 4) {
    pen += 1;
    subpixel = 0;
  }
  GlyphKey key = glyph.key;
  key.subpixel_x = static_cast<uint8_t>(subpixel);
  return {pen, key};
}

}  // namespace

Renderer::Renderer(SDL_Renderer* target, TextSystem& text)
    : target_(target), text_(text), atlas_(target), shapes_(target), images_(target, SDL_ScaleModeLinear) {
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(target, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

void Renderer::draw(const Scene& scene) {
  scale_ = scene.scale_factor;
  add_new_glyphs(scene);
  for (const Primitive& primitive : scene.primitives) draw_primitive(primitive, nullptr);
  SDL_RenderSetClipRect(target_, nullptr);
  shapes_.finish_frame();
  images_.finish_frame();
}

std::vector<SDL_Rect> Renderer::draw_changes(const Scene& scene, DamageTracker& tracker, Rgba8 background) {
  scale_ = scene.scale_factor;
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(target_, &width, &height);
  tracker.begin(width, height, scale_);
  // Paint areas come from the glyphs' atlas entries, so this also adds the frame's new glyphs before any draw.
  find_visible_pieces(scene);
  for (const Piece& piece : pieces_) tracker.add(scene.primitives[piece.primitive], piece.region);
  std::vector<SDL_Rect> damage = tracker.finish();
  SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(target_, background.r, background.g, background.b, background.a);
  SDL_RenderSetClipRect(target_, nullptr);
  if (!damage.empty()) SDL_RenderFillRects(target_, damage.data(), static_cast<int>(damage.size()));
  for (const Piece& piece : pieces_) {
    for (const SDL_Rect& rect : damage) {
      SDL_Rect within{};
      if (!SDL_IntersectRect(&piece.region, &rect, &within)) continue;
      draw_primitive(scene.primitives[piece.primitive], &within);
      drawn_.push_back(piece.primitive);
    }
  }
  SDL_RenderSetClipRect(target_, nullptr);
  finish_caches(damage.size() == 1 && damage[0].w == width && damage[0].h == height, tracker);
  return damage;
}

// What of each primitive can show. One wholly under a later opaque rectangle shows nowhere; under a later
// opaque rounded rectangle, only in its corners (a window's own shadow under its rounded background: blurring it
// over the whole window would be the dearest part of a first frame). A large one that such a rectangle covers in
// good part shows only around it (an overlay's shadow and backdrop under its card): a change inside the card
// then draws neither again.
void Renderer::find_visible_pieces(const Scene& scene) {
  std::vector<Cover> covers;  // the largest opaque rectangles above the primitive looked at
  pieces_.clear();
  drawn_.clear();
  for (size_t i = scene.primitives.size(); i-- > 0;) {
    SDL_Rect area = paint_area(scene.primitives[i]);
    if (area.w <= 0 || area.h <= 0) continue;
    auto cover = std::ranges::find_if(covers, [&](const Cover& c) { return contains(c.rect, area); });
    if (cover != covers.end()) {
      add_corner_pieces(i, area, *cover);
    } else if (const Cover* cutter = largest_cut(covers, area)) {
      add_pieces_around(i, area, *cutter);
    } else {
      pieces_.push_back({i, area});
    }
    auto corner = opaque_corner(scene.primitives[i]);
    if (!corner) continue;
    if (covers.size() < kMaxCovers) {
      covers.push_back({area, *corner});
      continue;
    }
    auto smallest = std::ranges::min_element(covers, {}, [](const Cover& c) { return int64_t{c.rect.w} * c.rect.h; });
    if (int64_t{smallest->rect.w} * smallest->rect.h < int64_t{area.w} * area.h) *smallest = {area, *corner};
  }
  std::ranges::reverse(pieces_);
}

// The parts of `area` in the rounded corners of `cover`, which may let through what is below.
void Renderer::add_corner_pieces(size_t primitive, const SDL_Rect& area, const Cover& cover) {
  if (cover.corner <= 0) return;
  const SDL_Rect& r = cover.rect;
  int k = std::min({cover.corner, r.w, r.h});
  for (SDL_Rect corner : {SDL_Rect{r.x, r.y, k, k}, SDL_Rect{r.x + r.w - k, r.y, k, k},
                          SDL_Rect{r.x, r.y + r.h - k, k, k}, SDL_Rect{r.x + r.w - k, r.y + r.h - k, k, k}}) {
    SDL_Rect piece{};
    if (SDL_IntersectRect(&corner, &area, &piece)) pieces_.push_back({primitive, piece});
  }
}

// The cover hiding the most of a large `area`, when it hides at least a quarter of it and its corners do not
// meet (else its corner pieces would overlap, and a translucent primitive drawn twice there blends twice).
const Renderer::Cover* Renderer::largest_cut(std::span<const Cover> covers, const SDL_Rect& area) {
  constexpr int64_t kLargeArea = 128 * 128;
  const int64_t size = int64_t{area.w} * area.h;
  if (size < kLargeArea) return nullptr;
  const Cover* best = nullptr;
  int64_t best_hidden = size / 4;
  for (const Cover& c : covers) {
    SDL_Rect hidden{};
    if (2 * c.corner > c.rect.w || 2 * c.corner > c.rect.h || !SDL_IntersectRect(&c.rect, &area, &hidden)) continue;
    if (int64_t{hidden.w} * hidden.h >= best_hidden) {
      best = &c;
      best_hidden = int64_t{hidden.w} * hidden.h;
    }
  }
  return best;
}

// `area` less what `cover` hides: the bands above and below it, those left and right of it, and its corners.
void Renderer::add_pieces_around(size_t primitive, const SDL_Rect& area, const Cover& cover) {
  SDL_Rect hidden{};
  SDL_IntersectRect(&cover.rect, &area, &hidden);
  const int right = area.x + area.w, bottom = area.y + area.h;
  const int hidden_right = hidden.x + hidden.w, hidden_bottom = hidden.y + hidden.h;
  for (SDL_Rect band : {SDL_Rect{area.x, area.y, area.w, hidden.y - area.y},
                        SDL_Rect{area.x, hidden_bottom, area.w, bottom - hidden_bottom},
                        SDL_Rect{area.x, hidden.y, hidden.x - area.x, hidden.h},
                        SDL_Rect{hidden_right, hidden.y, right - hidden_right, hidden.h}}) {
    if (band.w > 0 && band.h > 0) pieces_.push_back({primitive, band});
  }
  add_corner_pieces(primitive, area, cover);
}

// For a quad that paints every pixel of its area opaque but in its rounded corners: how far those reach.
std::optional<int> Renderer::opaque_corner(const Primitive& primitive) const {
  const auto* quad = std::get_if<Quad>(&primitive);
  const auto* fill = quad ? std::get_if<Hsla>(&quad->fill) : nullptr;
  if (!fill || to_rgba8(*fill).a != 255) return std::nullopt;
  float radius = largest(quad->radii) * scale_;
  if (radius <= 0) return 0;  // a plain fill, its borders blended over it
  // A rounded quad is one painted texture, in which a translucent border may stay translucent.
  if (largest(quad->border_widths) > 0 && to_rgba8(quad->border_color).a != 255) return std::nullopt;
  return static_cast<int>(std::ceil(radius)) + 1;
}

void Renderer::finish_caches(bool whole_frame, DamageTracker& tracker) {
  if (whole_frame) {
    shapes_.finish_frame();
    images_.finish_frame();
    return;
  }
  // Primitives outside the damage were not drawn, so their textures were not asked for: all stay until a
  // whole frame, which the tracker is made to draw once the caches grow large.
  shapes_.finish_partial_frame();
  images_.finish_partial_frame();
  if (shapes_.size() + images_.size() > kMaxKeptTextures) tracker.invalidate();
}

void Renderer::draw_primitive(const Primitive& primitive, const SDL_Rect* within) {
  std::visit(
      [&](const auto& p) {
        if (!set_clip(p.clip, within)) return;
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, Quad>) draw_quad(p);
        if constexpr (std::is_same_v<T, Shadow>) draw_shadow(p);
        if constexpr (std::is_same_v<T, GlyphRun>) draw_glyphs(p);
        if constexpr (std::is_same_v<T, Underline>) draw_underline(p);
        if constexpr (std::is_same_v<T, ImageQuad>) draw_image(p);
      },
      primitive);
}

// An atlas upload has to wait until every draw already queued that reads the atlas is done, so uploads between
// draws make the GPU (a software GL above all) finish the frame piecemeal; new glyphs go in before any draw.
void Renderer::add_new_glyphs(const Scene& scene) {
  for (const Primitive& primitive : scene.primitives) {
    const auto* run = std::get_if<GlyphRun>(&primitive);
    if (!run || to_rgba8(run->color).a == 0) continue;
    for (const PositionedGlyph& glyph : run->glyphs)
      atlas_.find_or_add(text_, place_glyph(glyph, scale_).second, scale_);
  }
}

bool Renderer::set_clip(const Bounds& clip, const SDL_Rect* within) {
  SDL_Rect rect = snap(clip, scale_);
  if (within && !SDL_IntersectRect(&rect, within, &rect)) return false;
  if (rect.w <= 0 || rect.h <= 0) return false;
  clip_ = rect;
  SDL_RenderSetClipRect(target_, &rect);
  return true;
}

// Where a primitive may paint, in device px: what its drawing below covers, within its clip.
SDL_Rect Renderer::paint_area(const Primitive& primitive) {
  SDL_Rect area = std::visit(
      [&](const auto& p) -> SDL_Rect {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, Quad> || std::is_same_v<T, ImageQuad>) return snap(p.bounds, scale_);
        if constexpr (std::is_same_v<T, Shadow>) {
          SDL_Rect box = snap(p.bounds, scale_);
          int margin = static_cast<int>(std::ceil(3 * p.blur_radius * scale_ / 2));
          return {box.x - margin, box.y - margin, box.w + 2 * margin, box.h + 2 * margin};
        }
        if constexpr (std::is_same_v<T, GlyphRun>) return glyphs_area(p);
        if constexpr (std::is_same_v<T, Underline>) {
          // Wider than the wave's band, which is at most 2 * amplitude + thickness + 3 px high.
          float reach = std::max(1.0f, p.thickness * scale_) + p.thickness * scale_ + 2;
          float centre = p.origin.y * scale_;
          int left = device(p.origin.x, scale_), right = device(p.origin.x + p.width, scale_);
          int top = static_cast<int>(std::floor(centre - reach)), bottom = static_cast<int>(std::ceil(centre + reach));
          return {left, top, right - left, bottom - top};
        }
      },
      primitive);
  SDL_Rect clip = std::visit([&](const auto& p) { return snap(p.clip, scale_); }, primitive);
  SDL_Rect visible{};
  if (!SDL_IntersectRect(&area, &clip, &visible)) return {};
  return visible;
}

SDL_Rect Renderer::glyphs_area(const GlyphRun& run) {
  SDL_Rect area{};
  if (to_rgba8(run.color).a == 0) return area;
  for (const PositionedGlyph& glyph : run.glyphs) {
    auto [entry, destination] = place(glyph);
    if (!entry || destination.w == 0) continue;
    if (area.w == 0) {
      area = destination;
    } else {
      SDL_UnionRect(&area, &destination, &area);
    }
  }
  return area;
}

std::pair<const GlyphAtlas::Entry*, SDL_Rect> Renderer::place(const PositionedGlyph& glyph) {
  auto [pen, key] = place_glyph(glyph, scale_);
  const GlyphAtlas::Entry* entry = atlas_.find_or_add(text_, key, scale_);
  if (!entry) return {nullptr, {}};
  return {entry, {static_cast<int>(pen) + entry->left, device(glyph.origin.y, scale_) - entry->top, entry->source.w,
                  entry->source.h}};
}

void Renderer::fill_rect(const SDL_Rect& rect, Rgba8 color) {
  if (rect.w <= 0 || rect.h <= 0 || color.a == 0) return;
  // Opaque fills need no blending, which spares the software renderer a read of every pixel.
  SDL_SetRenderDrawBlendMode(target_, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(target_, color.r, color.g, color.b, color.a);
  SDL_RenderFillRect(target_, &rect);
}

void Renderer::copy(SDL_Texture* texture, const SDL_Rect& source, const SDL_Rect& destination) {
  if (destination.w <= 0 || destination.h <= 0) return;
  // Textures keep whatever mod was set last (and SDL 2.26 loses track of it after geometry calls), so set it each time.
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, 255);
  SDL_RenderCopy(target_, texture, &source, &destination);
}

// `shape` is (2 * corner + 1) px square: corners drawn as they are, the middle row and column stretched along
// the edges, the middle filled with its colour (a fill is far cheaper than a stretched copy in the software
// renderer).
void Renderer::copy_nine_slice(ShapeTexture& shape, int corner, const SDL_Rect& d) {
  SDL_Texture* texture = shape.texture.get();
  int c = corner, mid_w = d.w - 2 * c, mid_h = d.h - 2 * c;
  int right = d.x + d.w - c, bottom = d.y + d.h - c;
  copy(texture, {0, 0, c, c}, {d.x, d.y, c, c});
  copy(texture, {c + 1, 0, c, c}, {right, d.y, c, c});
  copy(texture, {0, c + 1, c, c}, {d.x, bottom, c, c});
  copy(texture, {c + 1, c + 1, c, c}, {right, bottom, c, c});
  if (software_) {
    // Strips of the edges copied along them unstretched: exact wherever a clip cuts them (the software renderer
    // clips a stretched copy by cutting its source in proportion, rounded, and blends it with other arithmetic
    // than an unstretched one), and a few copies where a fill per texel run took hundreds of calls.
    if (!shape.across || !shape.down) make_edge_strips(shape, c);
    copy_along(shape.across.get(), {0, 0, kStripLength, c}, {d.x + c, d.y, mid_w, c}, true);
    copy_along(shape.across.get(), {0, c, kStripLength, c}, {d.x + c, bottom, mid_w, c}, true);
    copy_along(shape.down.get(), {0, 0, c, kStripLength}, {d.x, d.y + c, c, mid_h}, false);
    copy_along(shape.down.get(), {c, 0, c, kStripLength}, {right, d.y + c, c, mid_h}, false);
  } else {
    copy(texture, {c, 0, 1, c}, {d.x + c, d.y, mid_w, c});
    copy(texture, {c, c + 1, 1, c}, {d.x + c, bottom, mid_w, c});
    copy(texture, {0, c, c, 1}, {d.x, d.y + c, c, mid_h});
    copy(texture, {c + 1, c, c, 1}, {right, d.y + c, c, mid_h});
  }
  fill_rect({d.x + c, d.y + c, mid_w, mid_h}, shape.middle);
}

// The texels of the middle column and row, repeated kStripLength times along the edges they belong to.
void Renderer::make_edge_strips(ShapeTexture& shape, int corner) {
  const auto c = static_cast<size_t>(corner);
  RgbaImage across(kStripLength, 2 * corner), down(2 * corner, kStripLength);
  for (int y = 0; y < corner; ++y) {
    const auto edge = static_cast<size_t>(y);
    for (int x = 0; x < kStripLength; ++x) {
      across.at(x, y) = shape.middle_column[edge];
      across.at(x, corner + y) = shape.middle_column[c + 1 + edge];
    }
  }
  for (int y = 0; y < kStripLength; ++y) {
    for (int x = 0; x < corner; ++x) {
      const auto edge = static_cast<size_t>(x);
      down.at(x, y) = shape.middle_row[edge];
      down.at(corner + x, y) = shape.middle_row[c + 1 + edge];
    }
  }
  shape.across = upload_texture(target_, across);
  shape.down = upload_texture(target_, down);
}

// Copies `source`, one strip's band, along `line` (to the right when `across`, else down), cut at the line's end.
void Renderer::copy_along(SDL_Texture* strip, const SDL_Rect& source, const SDL_Rect& line, bool across) {
  if (strip == nullptr) return;
  const int length = across ? line.w : line.h;
  for (int done = 0; done < length; done += kStripLength) {
    const int n = std::min(kStripLength, length - done);
    SDL_Rect from = source, to = line;
    if (across) {
      from.w = n, to.x += done, to.w = n;
    } else {
      from.h = n, to.y += done, to.h = n;
    }
    copy(strip, from, to);
  }
}

void Renderer::draw_quad(const Quad& quad) {
  SDL_Rect rect = snap(quad.bounds, scale_);
  if (rect.w <= 0 || rect.h <= 0) return;
  QuadLook look;
  if (const auto* solid = std::get_if<Hsla>(&quad.fill)) {
    look.fill_top = look.fill_bottom = to_rgba8(*solid);
  } else {
    const auto& gradient = std::get<LinearGradient>(quad.fill);
    look.fill_top = to_rgba8(gradient.top);
    look.fill_bottom = to_rgba8(gradient.bottom);
  }
  look.border_widths = scaled(quad.border_widths, scale_);
  look.border_color = to_rgba8(quad.border_color);
  look.radii = scaled(quad.radii, scale_);
  bool solid = look.fill_top == look.fill_bottom;
  if (solid && largest(look.radii) <= 0) {
    draw_plain_quad(rect, look.fill_top, look.border_widths, look.border_color);
    return;
  }
  int corner = static_cast<int>(std::ceil(std::max(largest(look.radii), largest(look.border_widths)))) + 1;
  int side = 2 * corner + 1;
  bool sliced = solid && rect.w >= side && rect.h >= side;
  int w = sliced ? side : rect.w, h = sliced ? side : rect.h;
  KeyBuilder key('q');
  key.add(w, h, look.fill_top.r, look.fill_top.g, look.fill_top.b, look.fill_top.a, look.fill_bottom.r,
          look.fill_bottom.g, look.fill_bottom.b, look.fill_bottom.a, look.border_color.r, look.border_color.g,
          look.border_color.b, look.border_color.a, look.border_widths.top, look.border_widths.right,
          look.border_widths.bottom, look.border_widths.left, look.radii.top_left, look.radii.top_right,
          look.radii.bottom_right, look.radii.bottom_left);
  ShapeTexture* shape = shapes_.get(key.take(), [&] { return paint_quad(w, h, look); });
  if (!shape) return;
  if (sliced) {
    copy_nine_slice(*shape, corner, rect);
  } else {
    copy(shape->texture.get(), {0, 0, w, h}, rect);
  }
}

// Square corners need no texture: the fill, then each border band over it (side bands between top and bottom).
void Renderer::draw_plain_quad(const SDL_Rect& r, Rgba8 fill, const Edges<float>& widths, Rgba8 border) {
  fill_rect(r, fill);
  if (border.a == 0) return;
  auto [top, top_cover] = border_band(widths.top);
  auto [bottom, bottom_cover] = border_band(widths.bottom);
  auto [left, left_cover] = border_band(widths.left);
  auto [right, right_cover] = border_band(widths.right);
  top = std::min(top, r.h);
  bottom = std::min(bottom, r.h - top);
  fill_rect({r.x, r.y, r.w, top}, with_coverage(border, top_cover));
  fill_rect({r.x, r.y + r.h - bottom, r.w, bottom}, with_coverage(border, bottom_cover));
  int side_h = r.h - top - bottom;
  fill_rect({r.x, r.y + top, std::min(left, r.w), side_h}, with_coverage(border, left_cover));
  fill_rect({r.x + r.w - right, r.y + top, std::min(right, r.w), side_h}, with_coverage(border, right_cover));
}

void Renderer::draw_shadow(const Shadow& shadow) {
  SDL_Rect box = snap(shadow.bounds, scale_);
  Rgba8 color = to_rgba8(shadow.color);
  if (box.w <= 0 || box.h <= 0 || color.a == 0) return;
  float sigma = shadow.blur_radius * scale_ / 2;  // blur radius as in CSS: twice the deviation
  int margin = static_cast<int>(std::ceil(3 * sigma));
  Corners<float> radii = scaled(shadow.radii, scale_);
  SDL_Rect grown{box.x - margin, box.y - margin, box.w + 2 * margin, box.h + 2 * margin};
  // The middle row and column must lie where the blurred edge no longer feels the corners.
  int corner = 2 * margin + static_cast<int>(std::ceil(largest(radii))) + 1;
  int side = 2 * corner + 1;
  bool sliced = grown.w >= side && grown.h >= side;
  int w = sliced ? side - 2 * margin : box.w, h = sliced ? side - 2 * margin : box.h;
  KeyBuilder key('s');
  key.add(w, h, margin, sigma, color.r, color.g, color.b, color.a, radii.top_left, radii.top_right,
          radii.bottom_right, radii.bottom_left);
  ShapeTexture* shape = shapes_.get(key.take(), [&] { return paint_shadow(w, h, radii, sigma, margin, color); });
  if (!shape) return;
  if (sliced) {
    copy_nine_slice(*shape, corner, grown);
  } else {
    copy(shape->texture.get(), {0, 0, grown.w, grown.h}, grown);
  }
}

void Renderer::draw_glyphs(const GlyphRun& run) {
  Rgba8 color = to_rgba8(run.color);
  if (color.a == 0) return;
  bool tinted = false;
  for (const PositionedGlyph& glyph : run.glyphs) {
    auto [entry, destination] = place(glyph);
    if (!entry || entry->source.w == 0 || !SDL_HasIntersection(&destination, &clip_)) continue;
    SDL_Texture* texture = atlas_.texture();
    if (!tinted) {
      SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
      SDL_SetTextureAlphaMod(texture, color.a);
      tinted = true;
    }
    SDL_RenderCopy(target_, texture, &entry->source, &destination);
  }
}

void Renderer::draw_underline(const Underline& underline) {
  Rgba8 color = to_rgba8(underline.color);
  float thickness = underline.thickness * scale_;
  int left = device(underline.origin.x, scale_), right = device(underline.origin.x + underline.width, scale_);
  if (right <= left || color.a == 0 || thickness <= 0) return;
  float centre = underline.origin.y * scale_;
  if (!underline.wavy) {
    auto [band, cover] = border_band(thickness);
    int top = static_cast<int>(std::lround(centre - static_cast<float>(band) / 2));
    fill_rect({left, top, right - left, band}, with_coverage(color, cover));
    return;
  }
  int period = std::max(4, static_cast<int>(std::lround(6 * scale_)));
  float amplitude = std::max(1.0f, thickness);
  KeyBuilder key('w');
  key.add(period, amplitude, thickness, color.r, color.g, color.b, color.a);
  const ShapeTexture* shape = shapes_.get(key.take(), [&] { return paint_wave(period, amplitude, thickness, color); });
  if (!shape) return;
  SDL_Texture* texture = shape->texture.get();
  int height = 0;
  SDL_QueryTexture(texture, nullptr, nullptr, nullptr, &height);
  int top = static_cast<int>(std::lround(centre - static_cast<float>(height) / 2));
  for (int x = left; x < right; x += period) {
    int w = std::min(period, right - x);
    copy(texture, {0, 0, w, height}, {x, top, w, height});
  }
}

void Renderer::draw_image(const ImageQuad& quad) {
  SDL_Rect rect = snap(quad.bounds, scale_);
  auto alpha = static_cast<uint8_t>(std::lround(std::clamp(quad.opacity, 0.0f, 1.0f) * 255));
  if (!quad.image || rect.w <= 0 || rect.h <= 0 || alpha == 0) return;
  const RgbaImage& pixels = quad.image->pixels();
  if (pixels.width <= 0 || pixels.height <= 0) return;
  Corners<float> radii = scaled(quad.radii, scale_);
  const ShapeTexture* texture = nullptr;
  SDL_Rect source{0, 0, pixels.width, pixels.height};
  bool stretched = rect.w != pixels.width || rect.h != pixels.height;
  if (largest(radii) <= 0 && !(software_ && stretched)) {
    KeyBuilder key('i');
    key.add(quad.image->id());
    texture = images_.get(key.take(), [&]() -> const RgbaImage& { return pixels; });
  } else {
    // The rounded cut has to be made at the drawn size, so the image is scaled once per size on the CPU. So
    // is any stretched image for the software renderer: it clips a stretched copy by cutting its source in
    // proportion, rounded, so a clip through the image would shift the texels drawn.
    KeyBuilder key('r');
    key.add(quad.image->id(), rect.w, rect.h, radii.top_left, radii.top_right, radii.bottom_right, radii.bottom_left);
    texture = images_.get(key.take(), [&] { return paint_rounded_image(pixels, rect.w, rect.h, radii); });
    source = {0, 0, rect.w, rect.h};
  }
  if (!texture) return;
  SDL_Texture* t = texture->texture.get();
  SDL_SetTextureColorMod(t, 255, 255, 255);
  SDL_SetTextureAlphaMod(t, alpha);
  SDL_RenderCopy(target_, t, &source, &rect);
}

}  // namespace vyr::ui
