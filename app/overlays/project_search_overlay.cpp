/*
 * Draws the project search card and acts on its selected hit. The query, toggles, hits and counts
 * live in the root; the overlay holds the selected row and a cached layout. Editing the query or
 * pressing a toggle runs the search again, and render then turns the hits into list rows with a
 * header for each run of hits from one file. `row` counts hits, while the list counts headers too,
 * so the layout maps between them.
 */
#include "overlays/project_search_overlay.hpp"

#include <algorithm>

#include "app_root/app_root.hpp"
#include "overlays/overlay_frame.hpp"
#include "search/search_state.hpp"
#include "theme/palette.hpp"

namespace vyr {
namespace {

ui::Div toggle_bar(AppRoot& root) {
  struct Toggle {
    std::string label, word;
    // A pointer to member lets one listener serve the three toggles: it names which flag to flip,
    // and the root is supplied at the press.
    bool AppRoot::*flag;
  };
  const Toggle toggles[] = {{".*", "regex", &AppRoot::search_regex},
                            {"Aa", "case", &AppRoot::search_match_case},
                            {"W", "word", &AppRoot::search_whole_word}};
  ui::Div bar = ui::div();
  bar.flex_row()
      .items_center()
      .gap(8)
      .padding_y(7)
      .padding_x(14)
      .border_bottom(0.5)
      .border_color(theme::color_border_subtle())
      .bg(theme::color_background());
  for (size_t i = 0; i < std::size(toggles); ++i) {
    const Toggle& t = toggles[i];
    // A new run starts again at the first row.
    bar.child(render_search_toggle(t.label, t.word, root.*t.flag, i, on_root(root, [flag = t.flag](AppRoot& self) {
                                     // The flag must flip before the search starts, or the run
                                     // would still use the old setting.
                                     self.*flag = !(self.*flag);
                                     self.run_project_search();
                                   })));
  }
  bar.child(ui::div().grow(1)).child(ui::div().text_size(10).text_color(theme::color_muted()).child("workspace"));
  return bar;
}

// Used only when there are no hits, so the default case, which includes a finished search, can say
// "no matches".
std::string search_status_text(const AppRoot& root) {
  switch (root.search_state.status) {
    case search::SearchStatus::Searching:
      return "Searching…";
    case search::SearchStatus::Failed:
      return "Search failed: " + root.search_state.failure;
    default:
      return "no matches";
  }
}

// Bytes of a hit's line as plain and emphasised pieces, one piece per range.
ui::Div hit_line(const search::SearchHit& hit) {
  ui::Div line = ui::div();
  line.flex_row().min_w(0).shrink(1).overflow_hidden().text_color(theme::color_text_secondary());
  const ui::Hsla plain = theme::color_text_secondary();
  // `at` marks the end of what is drawn: text before a range goes in plain, then the range
  // emphasised, and whatever follows the last range is added after the loop.
  size_t at = 0;
  for (auto [start, end] : hit.ranges) {
    if (start > at) line.child(label_with_range(hit.text, at, start, plain, false));
    line.child(label_with_range(hit.text, start, end, theme::color_accent(), true));
    at = std::max(at, end);
  }
  if (at < hit.text.size()) line.child(label_with_range(hit.text, at, hit.text.size(), plain, false));
  return line;
}

// These heights both style the rows and add up to the tops in row_layout. A row drawn with another
// height would no longer sit where the list expects it.
constexpr float kHeaderHeight = 22;
constexpr float kHeaderMargin = 3;
constexpr float kHitHeight = 24;

ui::Div file_header(const std::string& path) {
  std::string shown = path;
  std::ranges::replace(shown, '\\', '/');
  const size_t slash = shown.rfind('/');
  ui::Div header = ui::div();
  header.flex_row()
      .items_center()
      .h(kHeaderHeight)
      .padding_x(14)
      .margin_top(kHeaderMargin)
      .gap(8)
      .flex_none()
      .text_size(10)
      .text_color(theme::color_muted())
      .bg(theme::color_surface())
      .child(badge_cell(slash == std::string::npos ? shown : shown.substr(slash + 1)))
      .child(std::move(shown));
  return header;
}

ui::Div hit_row(AppRoot& root, const search::SearchHit& hit, size_t index, bool selected) {
  ui::Div r = list_row(ui::ElementId("search", index), selected, kHitHeight,
                       on_root(root, [path = hit.path, line = hit.line_number](AppRoot& self) {
                         self.close_overlay();
                         self.open_path_at(path, Position{line, 1});
                       }));
  r.child(fixed_cell(42, small_text(std::to_string(hit.line_number), 10,
                                    selected ? theme::color_accent() : theme::color_muted())))
      .child(hit_line(hit));
  return r;
}

// Finding where each file starts compares the paths of every pair of neighbours: once per change
// of the hits, not per frame.
const SearchRowLayout& row_layout(const SearchHitList& hits, SearchRowLayout& layout) {
  if (layout.revision == hits.revision()) return layout;
  layout = {.revision = hits.revision(), .rows = {}, .tops = {0}, .row_of_hit = {}};
  float bottom = 0;
  // Hits in files a, a, b give the rows header, hit 0, hit 1, header, hit 2, with tops 0, 25, 49,
  // 73, 98, 122. row_of_hit is then 1, 2, 4.
  for (size_t i = 0; i < hits.size(); ++i) {
    if (i == 0 || hits[i - 1].path != hits[i].path) {
      layout.rows.push_back({i, true});
      bottom += kHeaderMargin + kHeaderHeight;
      layout.tops.push_back(bottom);
    }
    // Taken before the hit's own row is pushed, so the size is the index that row is about to get.
    layout.row_of_hit.push_back(layout.rows.size());
    layout.rows.push_back({i, false});
    bottom += kHitHeight;
    layout.tops.push_back(bottom);
  }
  return layout;
}

// The body's `build` refers to the root, its hits and the overlay's kept layout without owning
// them, so the body must not be used after the overlay closes or the hits change.
ListBody hit_rows(AppRoot& root, uint64_t selected_row, SearchRowLayout& kept) {
  const SearchHitList& hits = root.search_hits;
  const SearchRowLayout& layout = row_layout(hits, kept);
  ListBody body{.rows = {},
                .selected = std::nullopt,
                .right_text = std::to_string(root.search_line_count) + " matches · " +
                              std::to_string(root.search_file_count) + " files"};
  // The list wants a list row, not a hit: with files a, a, b, hit 2 is list row 4. A selection
  // past the last hit selects nothing.
  if (selected_row < hits.size()) body.selected = layout.row_of_hit[selected_row];
  body.rows.tops = layout.tops;
  body.rows.build = [&root, &hits, &layout, selected_row](size_t k) {
    const SearchRowLayout::Row& row = layout.rows[k];
    if (row.header) return ui::into_any(file_header(hits[row.hit].path));
    return ui::into_any(hit_row(root, hits[row.hit], row.hit, row.hit == selected_row));
  };
  return body;
}

}  // namespace

std::string* ProjectSearchOverlay::query_text(AppRoot& root) { return &root.search_query; }
const std::string* ProjectSearchOverlay::query_text(const AppRoot& root) const { return &root.search_query; }

uint64_t ProjectSearchOverlay::row_count(const AppRoot& root) const { return root.search_hits.size(); }

// Does nothing until the search is done, or when the selected row has no hit. Path and line are
// read out before close_overlay, because closing destroys this object and its `row`.
void ProjectSearchOverlay::confirm(AppRoot& root) {
  if (root.search_state.status != search::SearchStatus::Done || row >= root.search_hits.size()) return;
  const search::SearchHit& hit = root.search_hits[row];
  std::string path = hit.path;
  std::ranges::replace(path, '\\', '/');
  const uint64_t line = hit.line_number;
  root.close_overlay();
  root.open_path_at(path, Position{line, 1});
}

void ProjectSearchOverlay::after_query_edit(AppRoot& root) { root.run_project_search(); }

std::optional<std::string> ProjectSearchOverlay::copied_text(const AppRoot& root) const {
  if (row >= root.search_hits.size()) return std::nullopt;
  return root.search_hits[row].text;
}

ui::AnyElement ProjectSearchOverlay::render(AppRoot& root, const OverlayCanvas& canvas) const {
  ListBody body = hit_rows(root, row, layout);
  ui::Div middle = ui::div();
  middle.flex_col().child(toggle_bar(root));
  // The blank query is tested first, so hits or a status from an earlier search do not show under
  // an empty input.
  if (search::is_blank(root.search_query)) {
    middle.child(status_line("enter a search query"));
  } else if (root.search_hits.empty()) {
    middle.child(status_line(search_status_text(root)));
  } else {
    middle.child(results_list(root, canvas, body));
  }
  return framed_card(root, canvas, {"find", 860, "regex / case / word toggles", "↵ open    esc close"},
                     std::move(body.right_text), std::move(middle));
}

}  // namespace vyr
