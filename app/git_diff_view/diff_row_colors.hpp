#pragma once

// The text and background colours of a diff row by its kind, shared by the git diff screen and
// the branch preview.

#include "git/records.hpp"
#include "ui/color.hpp"

namespace vyr {

struct DiffRowColors {
  ui::Hsla text;
  ui::Hsla background;
};

DiffRowColors diff_row_colors(DiffRowKind kind);

}  // namespace vyr
