/*
 * Connects the public text calls to the font registry, shaper and rasteriser, and keeps shaped
 * lines in a cache of two generations. A lookup tries this frame's lines, then last frame's,
 * moving a hit forward, and shapes only when both miss. The caches and the one HarfBuzz buffer are
 * shared by calls without a lock, so calls on one TextSystem must not overlap.
 */
#include "ui/text/text_system.hpp"

#include <cstring>
#include <unordered_map>

#include "ui/text/font_registry.hpp"
#include "ui/text/glyph_rasterizer.hpp"
#include "ui/text/shaper.hpp"

namespace vyr::ui {
namespace {

template <typename T>
void append_bytes(std::string& key, const T& value) {
  char bytes[sizeof(T)];
  // Copies the exact bytes, so sizes that differ only slightly still get separate keys.
  std::memcpy(bytes, &value, sizeof(T));
  key.append(bytes, sizeof(T));
}

// Everything shaping depends on; colours and backgrounds are not part of it.
std::string line_key(std::string_view text, float font_size, std::span<const TextRun> runs) {
  std::string key(text);
  append_bytes(key, font_size);
  for (const TextRun& run : runs) {
    append_bytes(key, run.len);
    append_bytes(key, run.font.weight);
    append_bytes(key, run.font.italic);
    key += run.font.family;
    // The end marks keep names apart: fallbacks "A" and "B" would otherwise give the same key as a
    // single "AB".
    key += '\0';
    for (const auto& fallback : run.font.fallbacks) {
      key += fallback;
      key += '\1';
    }
  }
  return key;
}

}  // namespace

struct TextSystem::Impl {
  using LineCache = std::unordered_map<std::string, std::shared_ptr<const ShapedLine>>;

  FontRegistry fonts;
  HbBuffer buffer{hb_buffer_create()};
  LineCache this_frame;  // lines used since the last finish_frame
  LineCache last_frame;  // lines used in the frame before; dropped at the next finish_frame
};

TextSystem::TextSystem() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
TextSystem::~TextSystem() = default;

std::expected<void, std::string> TextSystem::add_font(std::vector<uint8_t> data) {
  auto added = impl_->fonts.add_font(std::move(data));
  // A new face can change which font a description resolves to, so lines shaped before it are
  // dropped. Callers that hold one keep it alive through their shared_ptr.
  if (added) {
    impl_->this_frame.clear();
    impl_->last_frame.clear();
  }
  return added;
}

void TextSystem::load_system_fonts_in_background() { impl_->fonts.load_system_fonts_in_background(); }

FontId TextSystem::font_id(const FontDesc& desc) { return impl_->fonts.font_id(desc); }

FontMetrics TextSystem::metrics(FontId font, float font_size) {
  return font_metrics(impl_->fonts.face(font), font_size);
}

std::string TextSystem::family_name(FontId font) const { return impl_->fonts.face(font).family; }

std::shared_ptr<const ShapedLine> TextSystem::shape_line(std::string_view text, float font_size,
                                                         std::span<const TextRun> runs) {
  std::string key = line_key(text, font_size, runs);
  if (auto it = impl_->this_frame.find(key); it != impl_->this_frame.end()) return it->second;
  std::shared_ptr<const ShapedLine> line;
  if (auto it = impl_->last_frame.find(key); it != impl_->last_frame.end()) {
    line = std::move(it->second);
    impl_->last_frame.erase(it);
  } else {
    line = std::make_shared<const ShapedLine>(shape_text(impl_->fonts, impl_->buffer.get(), text, font_size, runs));
  }
  // The map gets its own reference to the line, so `line` is still valid to return.
  impl_->this_frame.emplace(std::move(key), line);
  return line;
}

std::optional<GlyphBitmap> TextSystem::rasterize(const GlyphKey& key, float scale) {
  return rasterize_glyph(impl_->fonts, key, scale);
}

void TextSystem::finish_frame() {
  impl_->last_frame = std::move(impl_->this_frame);
  // A moved-from map has unspecified contents, so it is cleared before the next frame fills it.
  impl_->this_frame.clear();
}

}  // namespace vyr::ui
