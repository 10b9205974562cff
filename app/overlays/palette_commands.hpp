#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vyr {

using PaletteCommandId = uint8_t;

struct PaletteCommand {
  std::string_view title;
  std::string_view hint;  // display only; the bindings live with the key map
  PaletteCommandId id;
};

// Display and filter order. Rows 9 and 10 carry each other's ids on purpose; 10 and 12 run the same.
inline constexpr std::array<PaletteCommand, 19> kPaletteCommands = {{
    {"System: Associate Default Extensions", "", 0},
    {"Shell Command: Install 'vyr' command in PATH", "", 1},
    {"Preferences: Open Settings", "cmd ,", 2},
    {"File: Open Folder...", "cmd shift N", 3},
    {"File: Open File...", "cmd O", 4},
    {"File: Save", "cmd S", 5},
    {"Goto File...", "cmd P", 6},
    {"Goto Symbol in File...", "cmd R", 7},
    {"Find in Files...", "cmd shift F", 8},
    {"Git: Switch Branch", "", 10},
    {"Git: Diff Current File", "cmd shift D", 9},
    {"Git: Toggle Inline Blame", "cmd opt B", 11},
    {"Git: Status", "cmd shift D", 12},
    {"View: Toggle Minimap", "", 13},
    {"View: Toggle Sidebar", "cmd B", 14},
    {"LSP: Code Actions...", "cmd .", 15},
    {"LSP: Find References", "shift F12", 16},
    {"LSP: Rename Symbol...", "F2", 17},
    {"Theme: Toggle Light/Dark", "cmd opt T", 18},
}};

}  // namespace vyr

#include "fuzzy/fuzzy.hpp"

namespace vyr {

// The palette's rows for `query`: hits over the titles, best first.
std::vector<fuzzy::FuzzyHit<PaletteCommand>> palette_hits(std::string_view query);

// The same rows as table indexes.
std::vector<uint64_t> palette_results(std::string_view query);

}  // namespace vyr
