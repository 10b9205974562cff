/*
 * Turns the finder's query into rows and opens the chosen file. The root matches the query against
 * its candidates, and each hit is drawn as a row with its matched chars coloured. Pressing a row
 * or confirming closes the overlay first, then opens the path. Counting, confirming and drawing
 * share one search call, so `row` means the same hit in each while query and candidates stay
 * unchanged.
 */
#include "overlays/file_finder_overlay.hpp"

#include "app_root/app_root.hpp"
#include "base/utf8.hpp"
#include "overlays/overlay_frame.hpp"
#include "theme/palette.hpp"

namespace vyr {
namespace {

ui::Div pill(std::string text) {
  ui::Div p = ui::div();
  p.flex_none()
      .text_size(9.5)
      .text_color(theme::color_accent())
      .bg(theme::color_accent_bg())
      .padding_y(1)
      .padding_x(5)
      .rounded(3)
      .child(std::move(text));
  return p;
}

// The folder part of the path, then the file name, with the matched chars in the accent colour.
ui::Div finder_row(AppRoot& root, std::string_view query, const fuzzy::FuzzyHit<fuzzy::FinderCandidate>& hit,
                   size_t row, bool selected) {
  const fuzzy::FinderCandidate& c = *hit.candidate;
  // For "src/app/main.cpp" the last slash is at 7, which gives the folder "src/app/" and the name
  // "main.cpp". Without a slash the folder is empty and the name is the whole path.
  const size_t slash = c.path.rfind('/');
  const std::string folder(slash == std::string_view::npos ? "" : c.path.substr(0, slash + 1));
  const std::string name(c.path.substr(folder.size()));
  const ui::Hsla accent = theme::color_accent();

  ui::Div folder_label = ui::div();
  folder_label.shrink(1).min_w(0).text_ellipsis().child(
      label_with_match_runs(folder, query, hit.positions, 0, theme::color_muted(), accent));
  ui::Div name_label = ui::div();
  // The name does not shrink, so in a narrow row the folder is cut first. Match positions count
  // chars of the whole path, hence the folder's char count as the name's offset.
  name_label.flex_none()
      .max_w(ui::pct(folder.empty() ? 100 : 75))
      .text_ellipsis()
      .child(label_with_match_runs(name, query, hit.positions, count_chars(folder), theme::color_text(), accent));
  ui::Div path = ui::div();
  path.flex_row().items_center().grow(1).shrink(1).min_w(0).overflow_hidden();
  if (!folder.empty()) path.child(std::move(folder_label));
  path.child(std::move(name_label));

  ui::Div r = list_row(ui::ElementId("fuzzy", row), selected, 24, on_root(root, [key = c.path](AppRoot& self) {
                         self.close_overlay();
                         self.open_path(key);
                       }));
  r.child(badge_cell(name)).child(std::move(path));
  if (c.hot) r.child(pill("hot"));
  if (c.recent) r.child(small_text("recent", 9.5, theme::color_muted()));
  if (selected) r.child(small_text("↵", 10, accent));
  return r;
}

}  // namespace

const fuzzy::FinderSearch& FileFinderOverlay::search(const AppRoot& root) const {
  return root.file_finder_search(query);
}

uint64_t FileFinderOverlay::row_count(const AppRoot& root) const { return search(root).hits().size(); }

void FileFinderOverlay::confirm(AppRoot& root) {
  const auto& hits = search(root).hits();
  // The hits may be fewer than `row` expects, or none; confirming then leaves the overlay open.
  if (row >= hits.size()) return;
  // Copied out first, so that opening does not depend on the hits or this overlay outliving the
  // close.
  std::string path(hits[row].candidate->path);
  root.close_overlay();
  root.open_path(path);
}

ui::AnyElement FileFinderOverlay::render(AppRoot& root, const OverlayCanvas& canvas) const {
  const auto& found = search(root);
  const auto& hits = found.hits();
  // The builder holds references to locals, which works because list_card builds its rows before
  // it returns. The height 24 must equal the one finder_row gives list_row, or scrolling drifts
  // from the rows drawn.
  ListBody body{
      .rows = uniform_rows(hits.size(), 24,
                           [&](size_t i) { return ui::into_any(finder_row(root, query, hits[i], i, i == row)); }),
      .selected = row,
      .right_text = std::to_string(found.matched()) + " of " + std::to_string(root.file_finder_candidates().size())};
  return list_card(root, canvas, {"›", 560, "↑↓ select", "↵ open    esc close"}, std::move(body));
}

}  // namespace vyr
