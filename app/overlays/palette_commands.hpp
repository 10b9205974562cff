#pragma once

// The command palette's rows: the command table's palette entries filtered by their titles.

#include <cstdint>
#include <string_view>
#include <vector>

#include "app_root/command_table.hpp"
#include "fuzzy/fuzzy.hpp"

namespace vyr {

// The palette's rows for `query`: hits over the titles, best first.
std::vector<fuzzy::FuzzyHit<PaletteEntry>> palette_hits(std::string_view query);

}  // namespace vyr
