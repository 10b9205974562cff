/*
 * Filters the palette entries by title with the fuzzy matcher, then ranks the hits in place.
 */
#include "overlays/palette_commands.hpp"

namespace vyr {

std::vector<fuzzy::FuzzyHit<PaletteEntry>> palette_hits(std::string_view query) {
  auto hits = fuzzy::fuzzy_hits(query, palette_entries(), [](const PaletteEntry& e) { return e.title; });
  fuzzy::rank_hits(hits);
  return hits;
}

}  // namespace vyr
