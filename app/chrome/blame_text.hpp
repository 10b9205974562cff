#pragma once

#include <string>
#include <vector>

#include "git/records.hpp"

namespace vyr {

// Five lines: author; relative age · date; full commit id; an empty line; summary.
std::string format_blame_details(const BlameLine& blame);

// "author · age · short id — summary", the one-line form of the status bar and footers.
std::string blame_summary(const BlameLine& blame);

// The blame of `line` (1-based): the first entry for it, if any.
const BlameLine* blame_for_line(const std::vector<BlameLine>& blame_lines, uint64_t line);

}  // namespace vyr
