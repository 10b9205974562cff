/*
 * Builds list rows from the state kept in AppRoot, together with the id of the selected row and
 * the count shown in the query row. The builders walk their hits or items in order, get a row from
 * list_row, then fill it with cells of fixed size and a label that takes the remaining width. The
 * walk's index is both the row's id and what is compared with the root's selected row, so those
 * must count the same items. Rows that react to a press wrap their action in on_root, which runs
 * it on the root and redraws.
 */
#include "overlays/overlay_rows_view.hpp"

#include <string>

#include "app_root/app_root.hpp"
#include "base/utf8.hpp"
#include "chrome/file_badge.hpp"
#include "overlays/palette_commands.hpp"
#include "theme/palette.hpp"

namespace vyr {
namespace {

// Takes the theme function instead of a colour, so a conditional can choose between two functions
// and only the chosen one is called.
ui::Hsla role(Hsla (*color)()) { return color(); }

ui::Div small_text(std::string text, float size, ui::Hsla color) {
  ui::Div cell = ui::div();
  cell.flex_none().text_size(size).text_color(color).child(std::move(text));
  return cell;
}

// flex_none keeps the width when a long label next to the cell needs room, so the columns of
// neighbouring rows line up.
ui::Div fixed_cell(float width, ui::Div content) {
  ui::Div cell = ui::div();
  cell.w(width).flex_none().flex_row().items_center().child(std::move(content));
  return cell;
}

ui::Div pill(std::string text) {
  ui::Div p = ui::div();
  p.flex_none()
      .text_size(9.5)
      .text_color(role(theme::color_accent))
      .bg(role(theme::color_accent_bg))
      .padding_y(1)
      .padding_x(5)
      .rounded(3)
      .child(std::move(text));
  return p;
}

// Draws the path as two labels so that a narrow row shortens the folder first: the folder may
// shrink to nothing, while the name does not shrink and is only capped in width.
ui::Div finder_row(AppRoot& root, const fuzzy::FuzzyHit<fuzzy::FinderCandidate>& hit, size_t row, bool selected) {
  const fuzzy::FinderCandidate& c = *hit.candidate;
  const size_t slash = c.path.rfind('/');
  // The folder keeps its slash, so folder and name together are the whole path: "src/main.cpp"
  // gives "src/" and "main.cpp". Without a slash the folder is empty and the name is the whole
  // path.
  const std::string folder(slash == std::string_view::npos ? "" : c.path.substr(0, slash + 1));
  const std::string name(c.path.substr(folder.size()));
  const ui::Hsla accent = role(theme::color_accent);

  ui::Div folder_label = ui::div();
  folder_label.shrink(1).min_w(0).text_ellipsis().child(
      label_with_match_runs(folder, root.finder_query, hit.positions, 0, role(theme::color_muted), accent));
  ui::Div name_label = ui::div();
  name_label.flex_none()
      .max_w(ui::pct(folder.empty() ? 100 : 75))
      .text_ellipsis()
      .child(label_with_match_runs(name, root.finder_query, hit.positions, count_chars(folder), role(theme::color_text),
                                   accent));
  ui::Div path = ui::div();
  path.flex_row().items_center().grow(1).shrink(1).min_w(0).overflow_hidden();
  if (!folder.empty()) path.child(std::move(folder_label));
  path.child(std::move(name_label));

  ui::Div r = list_row(ui::ElementId("fuzzy", row), selected, 24, on_root(root, [key = c.path](AppRoot& self) {
                         self.overlay_kind = OverlayKind::None;
                         self.open_path(key);
                       }));
  r.child(badge_cell(name)).child(std::move(path));
  if (c.hot) r.child(pill("hot"));
  if (c.recent) r.child(small_text("recent", 9.5, role(theme::color_muted)));
  if (selected) r.child(small_text("↵", 10, accent));
  return r;
}

// Bytes of a hit's line as plain and emphasised pieces, one piece per range.
ui::Div hit_line(const search::SearchHit& hit) {
  // `at` is the first byte not drawn yet. For "foo bar foo" with ranges 0..3 and 8..11 the pieces
  // are "foo", " bar " and "foo"; `at` then equals the size, so no tail is added.
  ui::Div line = ui::div();
  line.flex_row().min_w(0).shrink(1).overflow_hidden().text_color(role(theme::color_text_secondary));
  const ui::Hsla plain = role(theme::color_text_secondary);
  size_t at = 0;
  for (auto [start, end] : hit.ranges) {
    if (start > at) line.child(label_with_range(hit.text, at, start, plain, false));
    line.child(label_with_range(hit.text, start, end, role(theme::color_accent), true));
    // The maximum keeps `at` from moving back when a range ends before an earlier one did, which
    // would draw already shown bytes again as plain text.
    at = std::max(at, end);
  }
  if (at < hit.text.size()) line.child(label_with_range(hit.text, at, hit.text.size(), plain, false));
  return line;
}

ui::Div file_header(const std::string& path) {
  // Works on a copy with forward slashes, so the search for the last slash finds the file name in
  // paths written with backslashes too. The stored path stays as it was.
  std::string shown = path;
  std::ranges::replace(shown, '\\', '/');
  const size_t slash = shown.rfind('/');
  ui::Div header = ui::div();
  header.flex_row()
      .items_center()
      .h(22)
      .padding_x(14)
      .margin_top(3)
      .gap(8)
      .flex_none()
      .text_size(10)
      .text_color(role(theme::color_muted))
      .bg(role(theme::color_surface))
      .child(badge_cell(slash == std::string::npos ? shown : shown.substr(slash + 1)))
      .child(std::move(shown));
  return header;
}

struct SymbolLook {
  Hsla (*color)();
  std::string_view icon;
  std::string_view word;
};

// Chooses by the number behind the kind, so reordering SymbolKind changes the icons without a
// compile error. Any number above 4 gets the "fn" look.
SymbolLook symbol_look(SymbolKind kind) {
  switch (static_cast<uint8_t>(kind)) {
    case 0:
      return {theme::color_muted, "u", "use"};
    case 1:
      return {theme::color_purple, "E", "enum"};
    case 2:
      return {theme::color_purple, "S", "struct"};
    case 3:
      return {theme::color_muted, "·", "field"};
    case 4:
      return {theme::color_accent, "I", "impl"};
    default:
      return {theme::color_blue, "f", "fn"};
  }
}

// Gives the cached symbols only while they belong to the active path, so symbols of another file
// are never listed. The span does not own them: it is valid until the cache's symbols change.
std::span<const OutlineSymbol> shown_outline(const AppRoot& root) {
  if (root.outline_cache.path != root.active_path()) return {};
  return root.outline_cache.symbols;
}

}  // namespace

// The listener may outlive the root, so it holds a weak pointer and does nothing once the root is
// gone. While the action runs, the locked pointer keeps the root alive. The redraw follows every
// action, so actions need not ask for one themselves.
Listener on_root(AppRoot& root, RootAction action) {
  return [weak = root.weak_from_this(), action = std::move(action)] {
    if (auto self = weak.lock()) {
      action(*self);
      self->redraw();
    }
  };
}

// `relative` makes the row the frame for the absolutely placed accent bar, which therefore takes
// no space from the cells. In a row 24 high the bar is 20 high, inset by 2 at the top and bottom,
// and lies within the left padding of 14.
ui::Div list_row(ui::ElementId id, bool selected, float height, Listener on_press) {
  ui::Div r = ui::div();
  r.id(std::move(id))
      .relative()
      .flex_row()
      .flex_none()
      .items_center()
      .h(height)
      .padding_x(14)
      .gap(10)
      .bg(role(selected ? theme::color_selected : theme::color_background))
      .text_color(role(selected ? theme::color_text : theme::color_text_secondary))
      .hover([](ui::StyleRefiner& s) { s.bg(role(theme::color_hover)); });
  if (selected) r.child(ui::div().absolute().top(2).bottom(2).left(0).w(2).bg(role(theme::color_accent)));
  // An empty listener leaves the row without a press handler, though it still shows its hover
  // colour.
  if (on_press) on_left_press(r, std::move(on_press));
  return r;
}

ui::Div badge_cell(std::string_view file_name) {
  // The badge table names its colour as text, which the theme turns into the actual colour here.
  auto [label, colour_class] = file_badge(file_name);
  return fixed_cell(22, small_text(std::string(label), 9.5, theme_color_by_name(colour_class)));
}

// The first number of the right text comes from matched(), not from the length of the hits that
// become rows; the second is the number of candidates searched.
ListBody finder_rows(AppRoot& root) {
  const auto& search = root.file_finder_search();
  const auto& hits = search.hits();
  ListBody body{
      .rows = {},
      .selected = ui::ElementId("fuzzy", root.finder_row),
      .right_text = std::to_string(search.matched()) + " of " + std::to_string(root.file_finder_candidates().size())};
  for (size_t i = 0; i < hits.size(); ++i)
    body.rows.push_back(ui::into_any(finder_row(root, hits[i], i, i == root.finder_row)));
  return body;
}

ListBody palette_rows(AppRoot& root) {
  auto hits = palette_hits(root.palette_query);
  ListBody body{.rows = {},
                .selected = ui::ElementId("palette", root.palette_row),
                .right_text = std::to_string(hits.size()) + " commands"};
  for (size_t i = 0; i < hits.size(); ++i) {
    const PaletteEntry& entry = *hits[i].candidate;
    const bool selected = i == root.palette_row;
    // `hits` is local and gone when a press arrives, so the listener keeps the command itself and
    // not a reference to the entry.
    ui::Div r =
        list_row(ui::ElementId("palette", i), selected, 24,
                 on_root(root, [command = entry.command](AppRoot& self) { self.run_palette_command(command); }));
    r.child(fixed_cell(14, small_text("›", 10, role(theme::color_accent))))
        .child(ui::div().grow(1).shrink(1).min_w(0).child(label_with_match_runs(
            std::string(entry.title), root.palette_query, hits[i].positions, 0,
            role(selected ? theme::color_text : theme::color_text_secondary), role(theme::color_accent))));
    // Commands without a key hint get no cell at all, so the title can use that width.
    if (std::string hint = key_hint(entry.command); !hint.empty())
      r.child(small_text(hint, 9.5, role(theme::color_muted)));
    body.rows.push_back(ui::into_any(std::move(r)));
  }
  return body;
}

// Headers are extra elements in `rows` without an id, so an index into `rows` is not a hit index.
// search_row and the row ids count hits only.
ListBody search_rows(AppRoot& root) {
  ListBody body{.rows = {},
                .selected = ui::ElementId("search", root.search_row),
                .right_text = std::to_string(root.search_line_count) + " matches · " +
                              std::to_string(root.search_file_count) + " files"};
  for (size_t i = 0; i < root.search_hits.size(); ++i) {
    const search::SearchHit& hit = root.search_hits[i];
    // Compares only with the hit before, so hits of one file must be adjacent to share a header.
    // Paths a, a, b give five rows: header a, two hits, header b, one hit.
    if (i == 0 || root.search_hits[i - 1].path != hit.path) body.rows.push_back(ui::into_any(file_header(hit.path)));
    const bool selected = i == root.search_row;
    ui::Div r = list_row(ui::ElementId("search", i), selected, 24,
                         on_root(root, [path = hit.path, line = hit.line_number](AppRoot& self) {
                           self.overlay_kind = OverlayKind::None;
                           self.open_path_at(path, line);
                         }));
    r.child(fixed_cell(42, small_text(std::to_string(hit.line_number), 10,
                                      role(selected ? theme::color_accent : theme::color_muted))))
        .child(hit_line(hit));
    body.rows.push_back(ui::into_any(std::move(r)));
  }
  return body;
}

// Filters the active file's outline by name and ranks the hits, so rows follow match quality and
// not necessarily the order in the file. symbol_row is an index into this ranked list.
ListBody symbol_rows(AppRoot& root) {
  auto outline = shown_outline(root);
  auto hits =
      fuzzy::fuzzy_hits(root.symbol_query, outline, [](const OutlineSymbol& s) -> std::string_view { return s.name; });
  fuzzy::rank_hits(hits);
  ListBody body{.rows = {},
                .selected = ui::ElementId("symbol", root.symbol_row),
                .right_text = std::to_string(hits.size()) + " symbols"};
  for (size_t i = 0; i < hits.size(); ++i) {
    const OutlineSymbol& symbol = *hits[i].candidate;
    const SymbolLook look = symbol_look(symbol.kind);
    const bool selected = i == root.symbol_row;
    ui::Div r = list_row(ui::ElementId("symbol", i), selected, 22, on_root(root, [line = symbol.line](AppRoot& self) {
                           self.overlay_kind = OverlayKind::None;
                           self.go_to_line(line);
                         }));
    // Replaces the left padding set by list_row with one step of 14 per level: depth 0 keeps the
    // usual 14 and depth 2 gives 42.
    r.padding_left(14.0f * (static_cast<float>(symbol.depth) + 1));
    ui::Div icon = small_text(std::string(look.icon), 10, role(look.color));
    icon.font_weight(ui::FontWeight::Semibold);
    r.child(fixed_cell(14, std::move(icon)))
        .child(ui::div().grow(1).shrink(1).min_w(0).child(label_with_match_runs(
            symbol.name, root.symbol_query, hits[i].positions, 0,
            role(selected ? theme::color_text : theme::color_text_secondary), role(theme::color_accent))))
        .child(small_text(std::string(look.word) + " · " + std::to_string(symbol.line), 9.5, role(theme::color_muted)));
    body.rows.push_back(ui::into_any(std::move(r)));
  }
  return body;
}

// An item without an edit is still listed, marked "cmd" and "unsupported", so the count on the
// right equals the number of rows.
ListBody code_action_rows(AppRoot& root) {
  ListBody body{.rows = {},
                .selected = ui::ElementId("code-action", root.code_action_row),
                .right_text = std::to_string(root.code_actions.size()) + " action(s)"};
  for (size_t i = 0; i < root.code_actions.size(); ++i) {
    const CodeActionItem& item = root.code_actions[i];
    const bool edits = item.edit.has_value();
    // Applying an action comes with the language-server answers.
    ui::Div r = list_row(ui::ElementId("code-action", i), i == root.code_action_row, 26, nullptr);
    r.child(fixed_cell(16, edits ? small_text("↯", 10, role(theme::color_accent))
                                 : small_text("cmd", 10, role(theme::color_muted))))
        .child(ui::div().grow(1).shrink(1).min_w(0).text_ellipsis().child(item.title))
        .child(small_text(edits ? "edit" : "unsupported", 9.5, role(theme::color_muted)));
    body.rows.push_back(ui::into_any(std::move(r)));
  }
  return body;
}

ListBody reference_rows(AppRoot& root) {
  ListBody body{.rows = {},
                .selected = ui::ElementId("reference", root.reference_row),
                .right_text = std::to_string(root.references.size()) + " reference(s)"};
  for (size_t i = 0; i < root.references.size(); ++i) {
    const ReferenceRow& ref = root.references[i];
    // Opening a reference comes with the language-server answers.
    ui::Div r = list_row(ui::ElementId("reference", i), i == root.reference_row, 28, nullptr);
    r.child(fixed_cell(42, small_text(std::to_string(ref.line) + ":" + std::to_string(ref.column), 10,
                                      role(theme::color_accent))))
        .child(ui::div()
                   .w(190)
                   .flex_none()
                   .text_size(10)
                   .text_color(role(theme::color_muted))
                   .text_ellipsis()
                   .child(ref.path))
        .child(ui::div().grow(1).shrink(1).min_w(0).text_ellipsis().child(
            ref.line_text.empty() ? std::string("(empty line)") : ref.line_text));
    body.rows.push_back(ui::into_any(std::move(r)));
  }
  return body;
}

}  // namespace vyr
