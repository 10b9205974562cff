#pragma once

// The branch picker's right column: the selected branch's preview (its tip, the commits HEAD
// lacks, the local edits it collides with, its files and the selected file's diff) and the
// Switch button.

#include <cstdint>
#include <optional>
#include <string>

#include "ui/div.hpp"

namespace vyr {

class AppRoot;

// `selected_branch` indexes `branches`; none when the filter lists nothing.
// The key that opens the selected branch's changes on the git diff screen, as hints write it.
std::string full_diff_key_hint();

ui::Div render_branch_preview(AppRoot& root, float height, std::optional<uint64_t> selected_branch);

}  // namespace vyr
