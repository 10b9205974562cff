/*
 * Maps between byte offsets and x positions in a shaped line. All lookups walk the same sequence
 * of carets, built from the glyphs' clusters, and differ in where they stop and which caret they
 * keep.
 */
#include <cmath>
#include <limits>

#include "base/utf8.hpp"
#include "ui/text/text_system.hpp"

namespace vyr::ui {
namespace {

// Visits every char boundary with its caret x, in order, ending with (text.size(), width).
// A cluster of several chars (a ligature) shares its advance evenly among them.
// `visit` returns false to stop early.
template <typename Visit>
void for_each_caret(const ShapedLine& line, Visit&& visit) {
  const auto& glyphs = line.glyphs;
  size_t next_char = 0;
  for (size_t i = 0; i < glyphs.size();) {
    size_t start = glyphs[i].index;
    float x0 = glyphs[i].x;
    size_t j = i;
    while (j < glyphs.size() && glyphs[j].index == start) ++j;
    size_t end = j < glyphs.size() ? glyphs[j].index : line.text.size();
    float x1 = j < glyphs.size() ? glyphs[j].x : line.width;
    i = j;
    // Skips a cluster that would step back over chars already visited, which keeps the offsets
    // increasing.
    if (end <= start || start < next_char) continue;
    size_t chars = 0;
    for (size_t b = start; b < end; b = next_char_start(line.text, b)) ++chars;
    size_t k = 0;
    for (size_t b = start; b < end; b = next_char_start(line.text, b), ++k) {
      // A two-char ligature from x 10 to 26 gets carets at 10 and 18.
      if (!visit(b, x0 + (x1 - x0) * static_cast<float>(k) / static_cast<float>(chars))) return;
    }
    next_char = end;
  }
  visit(line.text.size(), line.width);
}

}  // namespace

// An index inside a multi-byte char gives the x of that char's start; one past the end gives the
// line width.
float ShapedLine::x_for_index(size_t index) const {
  float result = 0;
  for_each_caret(*this, [&](size_t b, float x) {
    if (b > index) return false;
    result = x;
    return true;
  });
  return result;
}

size_t ShapedLine::closest_index_for_x(float x) const {
  size_t best = 0;
  float best_distance = std::numeric_limits<float>::infinity();
  for_each_caret(*this, [&](size_t b, float caret) {
    float distance = std::abs(caret - x);
    if (distance < best_distance) {
      best = b;
      best_distance = distance;
    }
    // Stops after the first caret beyond x, since later ones are farther away. A tie keeps the
    // earlier caret: with carets 0 and 8, x 4 gives the first.
    return caret <= x;
  });
  return best;
}

// Finds the char under x, not the nearest caret: with carets 0, 8 and 16, x 15 gives the char at
// 8. An x left of the line gives 0.
std::optional<size_t> ShapedLine::index_for_x(float x) const {
  if (x >= width) return std::nullopt;
  size_t result = 0;
  for_each_caret(*this, [&](size_t b, float caret) {
    if (caret > x) return false;
    result = b;
    return true;
  });
  return result;
}

std::vector<std::pair<size_t, float>> ShapedLine::caret_stops() const {
  std::vector<std::pair<size_t, float>> stops;
  for_each_caret(*this, [&](size_t b, float x) {
    stops.emplace_back(b, x);
    return true;
  });
  return stops;
}

}  // namespace vyr::ui
