#pragma once

// The project search: the window's search query, its toggles and the hits grouped by file; Enter
// opens the chosen hit at its line. The query is the window's, kept between openings and shared
// with find-in-file.

#include <optional>
#include <string>
#include <vector>

#include "base/generation.hpp"
#include "overlays/overlay_type.hpp"
#include "ui/element.hpp"

namespace vyr {

// The result list's rows for one revision of the hits: the header of each file before its first
// hit, then its hits.
struct SearchRowLayout {
  struct Row {
    size_t hit;  // the hit shown, or the first hit of the file headed
    bool header;
  };
  uint64_t revision = kNoGeneration;
  std::vector<Row> rows;
  std::vector<float> tops{0};
  std::vector<size_t> row_of_hit;
};

struct ProjectSearchOverlay {
  static constexpr OverlayKind kKind = OverlayKind::ProjectSearch;
  uint64_t row = 0;

  std::string* query_text(AppRoot& root);
  const std::string* query_text(const AppRoot& root) const;
  uint64_t row_count(const AppRoot& root) const;
  void confirm(AppRoot& root);
  // Every edit searches again.
  void after_query_edit(AppRoot& root);
  // The selected hit's line.
  std::optional<std::string> copied_text(const AppRoot& root) const;
  ui::AnyElement render(AppRoot& root, const OverlayCanvas& canvas) const;

  // Worked out again only when the hits change.
  mutable SearchRowLayout layout;
};

}  // namespace vyr
