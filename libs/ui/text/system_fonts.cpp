/*
 * Finds installed fonts by building fontconfig patterns, letting fontconfig match or sort against
 * them, and turning the chosen pattern into a file path and face index. Both kinds of lookup
 * obtain the configuration through config(), which first takes over a pending background load and
 * reads the configuration itself only when that left none. Sorted fallback lists are kept per
 * weight and slant, so a list is sorted once and then walked for each char.
 */
#include "ui/text/system_fonts.hpp"

#include <strings.h>

namespace vyr::ui {
namespace {

const FcChar8* fc_str(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }

// fontconfig has its own weight scale, so the OpenType weight is converted: 400 becomes 80,
// fontconfig's regular.
FcPatternPtr style_pattern(const std::string& family, uint16_t weight, bool italic) {
  FcPatternPtr pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, fc_str(family));
  FcPatternAddDouble(pattern.get(), FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  return pattern;
}

// Only formats HarfBuzz can shape and FreeType can scale.
bool usable(const FcPattern* font) {
  FcBool scalable = FcFalse;
  FcChar8* format = nullptr;
  if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) return false;
  if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
  std::string f = reinterpret_cast<const char*>(format);
  return f == "TrueType" || f == "CFF";
}

// The path string belongs to the pattern; copying it into the result lets the result outlive the
// pattern. The index stays 0 when the pattern has none.
std::optional<SystemFontFile> file_of(const FcPattern* font) {
  FcChar8* path = nullptr;
  int index = 0;
  if (!usable(font) || FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch) return std::nullopt;
  FcPatternGetInteger(font, FC_INDEX, 0, &index);
  return SystemFontFile{reinterpret_cast<const char*>(path), index};
}

// A font may list several family names, for example localised ones, so the loop asks for each
// until fontconfig reports no more. ASCII case is ignored.
bool has_family(const FcPattern* font, const std::string& family) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0) return true;
  }
  return false;
}

constexpr uint16_t kRegular = 400;

// Installed fonts in the order fontconfig prefers them as fallbacks for a monospaced style.
FcFontSetPtr sorted_fallbacks(FcConfig* config, uint16_t weight, bool italic) {
  FcPatternPtr pattern = style_pattern("monospace", weight, italic);
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  // FcFalse turns trimming off: fonts that add no new chars stay in the list, so find_char can
  // pass over an unusable face and still reach a later one with the same char.
  return FcFontSetPtr(FcFontSort(config, pattern.get(), FcFalse, nullptr, &result));
}

}  // namespace

void SystemFonts::load_in_background() {
  // Does nothing once a configuration is there or a load is pending.
  if (config_ || loading_.valid()) return;
  loading_ = std::async(std::launch::async, [] {
    Loaded loaded{FcConfigPtr(FcInitLoadConfigAndFonts()), nullptr};
    if (loaded.config) loaded.regular_order = sorted_fallbacks(loaded.config.get(), kRegular, false);
    return loaded;
  });
}

void SystemFonts::finish_loading() {
  // Taking the result makes the future invalid, so the hand-over happens once; get() blocks until
  // the thread is done.
  if (!loading_.valid()) return;
  Loaded loaded = loading_.get();
  config_ = std::move(loaded.config);
  if (loaded.regular_order) fallback_order_[{kRegular, false}] = std::move(loaded.regular_order);
}

FcConfig* SystemFonts::config() {
  finish_loading();
  if (!config_) config_.reset(FcInitLoadConfigAndFonts());
  return config_.get();
}

FcPatternPtr SystemFonts::match(const std::string& family, uint16_t weight, bool italic) {
  FcPatternPtr pattern = style_pattern(family, weight, italic);
  FcConfigSubstitute(config(), pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  return FcPatternPtr(FcFontMatch(config(), pattern.get(), &result));
}

std::optional<SystemFontFile> SystemFonts::find_family(const std::string& family, uint16_t weight, bool italic) {
  FcPatternPtr font = match(family, weight, italic);
  // fontconfig returns its nearest font even when the family is not installed, so the name has to
  // be checked.
  if (!font || !has_family(font.get(), family)) return std::nullopt;
  return file_of(font.get());
}

std::optional<SystemFontFile> SystemFonts::substitute(const std::string& family, uint16_t weight, bool italic) {
  FcPatternPtr font = match(family, weight, italic);
  return font ? file_of(font.get()) : std::nullopt;
}

const FcFontSet* SystemFonts::fallback_order(uint16_t weight, bool italic) {
  FcConfig* loaded = config();  // first: it may bring the regular order along
  auto& order = fallback_order_[{weight, italic}];
  // A failed sort leaves the entry null, and the next call tries again.
  if (!order) order = sorted_fallbacks(loaded, weight, italic);
  return order.get();
}

std::optional<SystemFontFile> SystemFonts::find_char(char32_t c, uint16_t weight, bool italic) {
  const FcFontSet* order = fallback_order(weight, italic);
  if (!order) return std::nullopt;
  for (int i = 0; i < order->nfont; ++i) {
    FcCharSet* chars = nullptr;
    if (FcPatternGetCharSet(order->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch) continue;
    if (!FcCharSetHasChar(chars, c)) continue;
    // A face that holds the char but has an unusable format or cannot be scaled is passed over.
    if (auto file = file_of(order->fonts[i])) return file;
  }
  return std::nullopt;
}

}  // namespace vyr::ui
