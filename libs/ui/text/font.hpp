#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vyr::ui {

enum class FontWeight : uint16_t { Normal = 400, Medium = 500, Semibold = 600, Bold = 700 };

// What a text style asks for; the text system resolves it to a concrete face.
struct FontDesc {
  std::string family;
  FontWeight weight = FontWeight::Normal;
  bool italic = false;
  std::vector<std::string> fallbacks;  // tried in order before the system fallback
  friend bool operator==(const FontDesc&, const FontDesc&) = default;
};

// A concrete face (with synthetic bold/italic flags) known to the text system.
using FontId = uint32_t;

// One glyph at one size, as the renderer asks for it to be rasterised.
struct GlyphKey {
  FontId font = 0;
  uint32_t glyph = 0;
  float size = 0;          // font size in logical px
  uint8_t subpixel_x = 0;  // horizontal subpixel variant, 0..3
  friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

}  // namespace vyr::ui

template <>
struct std::hash<vyr::ui::GlyphKey> {
  size_t operator()(const vyr::ui::GlyphKey& k) const noexcept {
    size_t h = std::hash<uint64_t>{}((uint64_t{k.font} << 32) | k.glyph);
    h ^= std::hash<float>{}(k.size) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h ^ k.subpixel_x;
  }
};
