#include "overlays/palette_commands.hpp"

namespace vyr {

std::vector<fuzzy::FuzzyHit<PaletteEntry>> palette_hits(std::string_view query) {
  auto hits = fuzzy::fuzzy_hits(query, palette_entries(), [](const PaletteEntry& e) { return e.title; });
  fuzzy::rank_hits(hits);
  return hits;
}

std::vector<uint64_t> palette_results(std::string_view query) {
  std::vector<uint64_t> rows;
  for (const auto& hit : palette_hits(query)) rows.push_back(hit.index);
  return rows;
}

}  // namespace vyr
