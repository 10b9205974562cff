#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "ui/text/font.hpp"
#include "ui/text/font_face.hpp"
#include "ui/text/system_fonts.hpp"

namespace vyr::ui {

// A face plus the synthetic styles it is drawn with; what a FontId names.
struct FontEntry {
  size_t face = 0;
  bool synthetic_bold = false;
  bool synthetic_italic = false;
  friend auto operator<=>(const FontEntry&, const FontEntry&) = default;
};

// Every face the text system knows (registered from memory or loaded from the system) and the
// resolution of font descriptions and of chars a font lacks.
class FontRegistry {
 public:
  FontRegistry();

  std::expected<void, std::string> add_font(std::vector<uint8_t> data);
  void load_system_fonts_in_background() { system_.load_in_background(); }
  FontId font_id(const FontDesc& desc);
  // The font that draws `c` for `desc`: `primary`, else a listed fallback, else an installed font;
  // `primary` again when no font has it (it then shows its missing-glyph box).
  FontId font_for_char(const FontDesc& desc, FontId primary, char32_t c);

  const FontEntry& entry(FontId id) const { return entries_.at(id); }
  const FontFace& face(FontId id) const { return *faces_.at(entry(id).face); }
  FT_Library library() const { return library_.get(); }

 private:
  using Style = std::tuple<std::string, uint16_t, bool>;

  std::optional<size_t> face_of_family(const std::string& family, uint16_t weight, bool italic);
  std::optional<size_t> face_for_char(char32_t c, uint16_t weight, bool italic);
  std::optional<size_t> load_system_face(const std::optional<SystemFontFile>& file);
  FontId entry_for(size_t face, uint16_t weight, bool italic);

  FtLibrary library_;
  std::vector<std::unique_ptr<FontFace>> faces_;
  std::vector<bool> registered_;  // per face: came from add_font (these win family lookups)
  std::vector<FontEntry> entries_;
  std::map<FontEntry, FontId> entry_ids_;
  std::map<Style, FontId> desc_ids_;
  std::map<Style, std::optional<size_t>> family_faces_;
  std::map<std::tuple<char32_t, uint16_t, bool>, std::optional<size_t>> char_faces_;
  std::map<SystemFontFile, std::optional<size_t>> system_faces_;
  SystemFonts system_;
};

}  // namespace vyr::ui
