/*
 * Walks backward from a symbol through the flat outline and keeps each entry shallower than the
 * last one kept, which gives the chain of enclosing symbols.
 */
#include "minimal_layout/breadcrumb.hpp"

#include <algorithm>

namespace vyr {

std::vector<std::string> breadcrumb_trail(std::span<const OutlineSymbol> symbols, size_t index) {
  std::vector<std::string> trail;
  if (index >= symbols.size()) return trail;
  uint8_t depth = symbols[index].depth;
  unsigned bound = std::min<unsigned>(depth + 1u, 255u);
  for (size_t i = index + 1; i-- > 0;) {
    const OutlineSymbol& symbol = symbols[i];
    // Depths 0, 1, 1, 2 read from index 3 keep entries 3, 2 and 0; entry 1 is only a sibling of 2.
    if (symbol.depth > depth || symbol.depth >= bound) continue;
    trail.push_back(symbol.name);
    bound = symbol.depth;
  }
  return trail;
}

std::string symbol_crumb(std::span<const OutlineSymbol> symbols, size_t index) {
  if (index >= symbols.size()) return "file";
  std::vector<std::string> trail = breadcrumb_trail(symbols, index);
  std::string crumb;
  for (auto it = trail.rbegin(); it != trail.rend(); ++it) {
    if (!crumb.empty()) crumb += " › ";
    crumb += *it;
  }
  return crumb;
}

}  // namespace vyr
