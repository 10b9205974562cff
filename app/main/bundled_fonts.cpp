/*
 * Copies the built-in font faces into the text system one by one, stopping at the first it
 * refuses.
 */
#include "main/bundled_fonts.hpp"

#include <vector>

namespace vyr {

std::expected<void, std::string> register_bundled_fonts(ui::TextSystem& text) {
  for (auto face : {geist_mono_regular(), geist_mono_medium()}) {
    auto added = text.add_font(std::vector<uint8_t>(face.begin(), face.end()));
    if (!added) return added;
  }
  return {};
}

}  // namespace vyr
