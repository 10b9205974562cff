#pragma once

#include <cstdint>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "ui/text/font_handles.hpp"

namespace vyr::ui {

struct SystemFontFile {
  std::string path;
  int index = 0;
  friend auto operator<=>(const SystemFontFile&, const SystemFontFile&) = default;
};

// Installed fonts through fontconfig, loaded on first use (start-up pays nothing when the bundled faces suffice)
// or ahead of it on another thread.
class SystemFonts {
 public:
  // Reads fontconfig's configuration and the fallback order of the regular style on another thread; the first
  // lookup waits for them instead of loading them itself.
  void load_in_background();

  // The installed face of `family` nearest to the style, or nullopt when that family is not installed.
  std::optional<SystemFontFile> find_family(const std::string& family, uint16_t weight, bool italic);
  // What fontconfig picks for `family`, generic names ("monospace") and unknown names included.
  std::optional<SystemFontFile> substitute(const std::string& family, uint16_t weight, bool italic);
  // The most suitable installed face holding `c`.
  std::optional<SystemFontFile> find_char(char32_t c, uint16_t weight, bool italic);

 private:
  struct Loaded {
    FcConfigPtr config;
    FcFontSetPtr regular_order;
  };

  void finish_loading();
  FcConfig* config();
  FcPatternPtr match(const std::string& family, uint16_t weight, bool italic);
  const FcFontSet* fallback_order(uint16_t weight, bool italic);

  FcConfigPtr config_;
  std::map<std::pair<uint16_t, bool>, FcFontSetPtr> fallback_order_;
  std::future<Loaded> loading_;
};

}  // namespace vyr::ui
