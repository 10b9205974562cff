#pragma once

#include <span>
#include <string>
#include <vector>

#include "symbols/outline.hpp"

namespace vyr {

// The names of symbol `index` and its enclosing symbols, innermost first.
std::vector<std::string> breadcrumb_trail(std::span<const OutlineSymbol> symbols, size_t index);

// The trail outermost first, joined by " › "; "file" when `index` names no symbol.
std::string symbol_crumb(std::span<const OutlineSymbol> symbols, size_t index);

}  // namespace vyr
