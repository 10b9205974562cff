/*
 * Formats blame entries as text for display and looks up the entry of a given line.
 */
#include "chrome/blame_text.hpp"

#include <algorithm>

namespace vyr {

std::string format_blame_details(const BlameLine& b) {
  return b.commit.author + "\n" + b.commit.relative_age + " · " + b.commit.date + "\n" + b.commit_id + "\n\n" +
         b.commit.summary;
}

std::string blame_summary(const BlameLine& b) {
  return b.commit.author + " · " + b.commit.relative_age + " · " + b.commit.short_id + " — " + b.commit.summary;
}

const BlameLine* blame_for_line(const std::vector<BlameLine>& blame_lines, uint64_t line) {
  // The search is linear, so the entries need no order; the pointer returned aims into
  // blame_lines.
  auto it = std::ranges::find(blame_lines, line, &BlameLine::line);
  return it == blame_lines.end() ? nullptr : &*it;
}

}  // namespace vyr
