/*
 * Lets tests register a regular and a medium face and ask for them with a ready-made description.
 */
#pragma once

// Loads the bundled Geist Mono faces from deps/ for tests of the text system and renderer.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/text/text_system.hpp"

namespace vyr::ui::testing {

inline std::vector<uint8_t> read_font_file(const std::string& name) {
  const char* root = std::getenv("VYR_TEST_SOURCE_DIR");
  std::string path = std::string(root ? root : VYR_SOURCE_DIR) + "/deps/node_modules/geist/dist/fonts/geist-mono/" + name;
  // A file that cannot be opened gives an empty vector here; add_bundled_fonts throws if add_font
  // rejects the data.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void add_bundled_fonts(TextSystem& text) {
  for (const char* name : {"GeistMono-Regular.ttf", "GeistMono-Medium.ttf"}) {
    auto added = text.add_font(read_font_file(name));
    if (!added) throw std::runtime_error(name + (": " + added.error()));
  }
}

// The listed fallback is a made-up family, so chars missing from the face go on to the system
// fallback.
inline FontDesc geist(FontWeight weight = FontWeight::Normal, bool italic = false) {
  return {"Geist Mono", weight, italic, {"No Such Family"}};
}

}  // namespace vyr::ui::testing
