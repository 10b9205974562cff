#pragma once

#include <optional>
#include <span>
#include <vector>

#include "ui/render/damage.hpp"
#include "ui/render/glyph_atlas.hpp"
#include "ui/render/texture_cache.hpp"
#include "ui/scene.hpp"
#include "ui/text/text_system.hpp"

namespace vyr::ui {

// Draws Scenes through an SDL_Renderer: the GPU one of a window or the software one of an offscreen surface.
// Shapes are painted on the CPU once, anti-aliased, and reused as textures while frames keep using them;
// glyphs come from an atlas; images are uploaded once and kept by id while frames keep drawing them. Only SDL_RenderCopy and SDL_RenderFillRect are used, each after setting the
// colour and alpha mods it relies on.
class Renderer {
 public:
  // Borrows both; they must outlive the renderer.
  Renderer(SDL_Renderer* target, TextSystem& text);

  // Draws the scene's primitives in order over what the target holds, at scene.scale_factor device px per
  // logical px. One call is one frame for the texture cache.
  void draw(const Scene& scene);
  // For a target that kept the last frame `tracker` saw: draws only where the scene changed since then. Each
  // damaged rectangle is cleared to `background` and the primitives that paint in it are drawn again, clipped
  // to it. Returns the damaged rectangles (device px), none when nothing changed.
  std::vector<SDL_Rect> draw_changes(const Scene& scene, DamageTracker& tracker, Rgba8 background);

  // Image textures uploaded so far: unchanged by a frame that draws only images it drew the frame before.
  size_t image_uploads() const { return images_.uploads(); }
  // The indexes of the primitives the last draw_changes drew, once for each damaged rectangle they were drawn in.
  std::span<const size_t> drawn_primitives() const { return drawn_; }

 private:
  void add_new_glyphs(const Scene& scene);
  SDL_Rect paint_area(const Primitive& primitive);
  SDL_Rect glyphs_area(const GlyphRun& run);
  void draw_primitive(const Primitive& primitive, const SDL_Rect* within);
  struct Cover {
    SDL_Rect rect;
    int corner;  // device px at each corner that may let through what is below
  };
  void find_visible_pieces(const Scene& scene);
  void add_corner_pieces(size_t primitive, const SDL_Rect& area, const Cover& cover);
  static const Cover* largest_cut(std::span<const Cover> covers, const SDL_Rect& area);
  void add_pieces_around(size_t primitive, const SDL_Rect& area, const Cover& cover);
  std::optional<int> opaque_corner(const Primitive& primitive) const;
  void finish_caches(bool whole_frame, DamageTracker& tracker);
  void draw_quad(const Quad& quad);
  void draw_plain_quad(const SDL_Rect& rect, Rgba8 fill, const Edges<float>& widths, Rgba8 border);
  void draw_shadow(const Shadow& shadow);
  void draw_glyphs(const GlyphRun& run);
  void draw_underline(const Underline& underline);
  void draw_image(const ImageQuad& image);
  void fill_rect(const SDL_Rect& rect, Rgba8 color);
  void copy(SDL_Texture* texture, const SDL_Rect& source, const SDL_Rect& destination);
  void copy_nine_slice(ShapeTexture& shape, int corner, const SDL_Rect& destination);
  void make_edge_strips(ShapeTexture& shape, int corner);
  void copy_along(SDL_Texture* strip, const SDL_Rect& source, const SDL_Rect& line, bool across);
  bool set_clip(const Bounds& clip, const SDL_Rect* within);
  std::pair<const GlyphAtlas::Entry*, SDL_Rect> place(const PositionedGlyph& glyph);

  SDL_Renderer* target_;
  TextSystem& text_;
  GlyphAtlas atlas_;
  TextureCache shapes_;
  TextureCache images_;  // filtered when scaled, unlike shapes
  float scale_ = 1;
  bool software_ = false;  // SDL's software renderer, whose stretched copies are avoided
  SDL_Rect clip_{};  // what set_clip set last
  struct Piece {
    size_t primitive;
    SDL_Rect region;
  };
  std::vector<Piece> pieces_;  // where each primitive of the frame being drawn can show, in paint order
  std::vector<size_t> drawn_;
};

}  // namespace vyr::ui
