/*
 * Maps a diff row's kind to a pair of theme colours, asked for on each call, so rows built after a
 * theme change get the new ones.
 */
#include "git_diff_view/diff_row_colors.hpp"

#include "theme/palette.hpp"

namespace vyr {

DiffRowColors diff_row_colors(DiffRowKind kind) {
  switch (kind) {
    case DiffRowKind::Hunk:
      return {theme::color_accent(), theme::color_highlight()};
    case DiffRowKind::Added:
      return {theme::color_green(), theme::color_added_bg()};
    case DiffRowKind::Removed:
      return {theme::color_red(), theme::color_removed_bg()};
    case DiffRowKind::Context:
      break;
  }
  return {theme::color_text_secondary(), theme::color_background()};
}

}  // namespace vyr
