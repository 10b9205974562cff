/*
 * Arranges the minimal layout's header and, in the body below it, an information line and a footer
 * around the text column. render_minimal_chrome builds the crumb once and hands it to both lines,
 * which cut it for the same label width, since that depends on the window width alone. What is cut
 * stays readable in a tooltip. Drawn data comes from MinimalInput, while the weak root is only
 * passed on to the buttons and the text area.
 */
#include "minimal_layout/minimal_layout.hpp"

#include <algorithm>

#include "actions.hpp"
#include "app_root/app_root.hpp"
#include "app_root/command_table.hpp"
#include "chrome/blame_text.hpp"
#include "chrome/file_badge.hpp"
#include "chrome/full_text.hpp"
#include "chrome/path_header.hpp"
#include "chrome/path_text.hpp"
#include "chrome/segments.hpp"
#include "minimal_layout/breadcrumb.hpp"
#include "minimal_layout/minimal_button.hpp"
#include "minimal_layout/minimal_rows.hpp"
#include "theme/palette.hpp"

namespace vyr {
namespace {

// Must stay the same bytes that symbol_crumb joins with, because header_crumb finds the pieces by
// searching for it.
constexpr std::string_view kCrumbSeparator = " › ";

// Splits the shown path after its last slash: "src/ui/div.cpp" gives "src/ui/" and "div.cpp",
// while a path without a slash is all file name. Hovering colours both parts together, as neither
// sets a colour of its own.
ui::Div header_path(std::string_view active_path, const std::string& shown) {
  size_t slash = shown.rfind('/');
  std::string folder = slash == std::string::npos ? "" : shown.substr(0, slash) + "/";
  std::string file = slash == std::string::npos ? shown : shown.substr(slash + 1);
  ui::Div path = ui::div();
  path.id("minimal-header-path")
      .flex_row()
      .flex_none()
      .text_color(theme::color_muted())
      .hover([accent = theme::color_accent()](ui::StyleRefiner& s) { s.text_color(accent); })
      .tooltip(full_text_tooltip(std::string(active_path)));
  if (!folder.empty()) path.child(std::move(folder));
  return std::move(path.child(std::move(file)));
}

// Splits the shown crumb again so that the last piece, the innermost symbol, gets the accent
// colour and the others stay muted. A crumb without a separator is one accent piece.
ui::Div header_crumb(const std::string& crumb, const std::string& shown) {
  ui::Hsla muted = theme::color_muted();
  ui::Div element = ui::div();
  element.id("minimal-header-crumb").flex_row().items_center().text_size(9.5f).tooltip(full_text_tooltip(crumb));
  size_t start = 0;
  while (true) {
    size_t cut = shown.find(kCrumbSeparator, start);
    bool last = cut == std::string::npos;
    std::string piece = shown.substr(start, last ? std::string::npos : cut - start);
    element.child(colored(std::move(piece), last ? theme::color_accent() : muted));
    if (last) break;
    element.child(colored("›", muted).padding_x(6));
    // find() and size() both count bytes, so the multi-byte mark in the separator is stepped over
    // whole.
    start = cut + kCrumbSeparator.size();
  }
  return element;
}

// Deletions alone do not count: such a file shows its language in the information line, not
// "modified".
bool has_changes(std::span<const std::pair<uint64_t, LineMark>> marks) {
  return std::ranges::any_of(marks, [](const auto& m) { return m.second != LineMark::Deleted; });
}

ui::Div info_line(const MinimalInput& input, const std::string& crumb, std::weak_ptr<AppRoot> root) {
  float margin = minimal_margin(input.window_width);
  float label_width = minimal_label_width(input.window_width);
  // Path and crumb are each cut for the full label width, not for a share of it, so together they
  // can still be wider than the left half of the line.
  std::string shown_path = truncate_path(input.path_label, "/", label_width);
  std::string shown_crumb = truncate_path(crumb, kCrumbSeparator, label_width);
  ui::Div right = ui::div();
  right.flex_row()
      .items_center()
      .flex_none()
      .padding_top(1)
      .gap(7)
      .child("ln " + std::to_string(input.cursor_line))
      .child("col " + std::to_string(input.cursor_column));
  if (has_changes(input.line_marks)) {
    right.child(ui::div().flex_row().child(colored("● ", theme::color_accent())).child("modified"));
  } else {
    // Without a tab there is no buffer, and the label is the one for plain text.
    right.child(std::string(language_label(input.buffer ? input.buffer->language() : Language::Plain)));
  }
  using namespace actions;
  // The member function pointers convert to MinimalOperation, which calls them on the AppRoot that
  // the button has locked.
  right.child(minimal_button("minimal-open-file", key_hint(OpenFile::kName), "open", &AppRoot::palette_open_file, root))
      .child(minimal_button("minimal-open-folder", key_hint(OpenFolder::kName), "folder", &AppRoot::palette_open_folder,
                            root))
      .child(minimal_button("minimal-quick-open", key_hint(ShowFuzzy::kName), "goto", &AppRoot::quick_open, root));
  // The left half may shrink below its content, through min_w(0), and hides what overflows; the
  // right half is flex_none, so the position and the buttons keep their size in a narrow window.
  return std::move(ui::div()
                       .absolute()
                       .top(12)
                       .left(margin)
                       .right(margin)
                       .flex_row()
                       .items_center()
                       .text_size(10.5f)
                       .text_color(theme::color_muted())
                       .child(ui::div()
                                  .flex_row()
                                  .items_center()
                                  .grow(1)
                                  .shrink(1)
                                  .min_w(0)
                                  .gap(4)
                                  .overflow_hidden()
                                  .child(header_path(input.path_label, shown_path))
                                  .child(header_crumb(crumb, shown_crumb)))
                       .child(std::move(right)));
}

// Blame of the cursor's line takes the crumb's place, but only while inline blame is on and that
// line has a record; otherwise the text falls back to "read" and the crumb.
ui::Div footer_crumb(const MinimalInput& input, const std::string& crumb) {
  ui::Div element = ui::div();
  element.id("minimal-footer-crumb").grow(1).shrink(1).min_w(0).overflow_hidden().text_ellipsis();
  if (input.inline_blame && input.cursor_blame != nullptr) {
    return std::move(element.tooltip(full_text_tooltip(format_blame_details(*input.cursor_blame)))
                         .child(blame_summary(*input.cursor_blame)));
  }
  std::string shown = truncate_path(crumb, kCrumbSeparator, minimal_label_width(input.window_width));
  return std::move(element.tooltip(full_text_tooltip(crumb)).child(shown.empty() ? "read" : "read · " + shown));
}

// The last button's label follows the state the click will change: "hide history" while inline
// blame is on, "history" while it is off.
ui::Div footer_line(const MinimalInput& input, const std::string& crumb, std::weak_ptr<AppRoot> root) {
  float margin = minimal_margin(input.window_width);
  return std::move(
      ui::div()
          .absolute()
          .bottom(4)
          .left(margin)
          .right(margin)
          .flex_row()
          .items_center()
          .gap(12)
          .text_size(10)
          .text_color(theme::color_muted())
          .child(footer_crumb(input, crumb))
          .child(ui::div().flex_row().items_center().flex_none().child(key_chip("Esc")).child(" exit minimal"))
          .child(minimal_button("minimal-diff-footer", key_hint(actions::ShowGitDiff::kName), "diff",
                                &AppRoot::show_git_diff, root))
          .child(minimal_button("minimal-history-footer", key_hint(actions::ToggleInlineBlame::kName),
                                input.inline_blame ? "hide history" : "history", &AppRoot::toggle_inline_blame, root)));
}

}  // namespace

// Half of what the window has over 600 px, held between 24 and 96: a 720 px window gets 60, one up
// to 648 px gets 24 and one from 792 px gets 96.
float minimal_margin(float w) { return std::clamp((w - 600.0f) / 2.0f, 24.0f, 96.0f); }

// At 720 px this leaves 720 - 120 - 340 = 260; the floor of 40 keeps the width positive in very
// narrow windows.
float minimal_label_width(float w) { return std::max(w - 2.0f * minimal_margin(w) - 340.0f, 40.0f); }

ui::Div render_minimal_header(const std::filesystem::path& root, const std::string& symbol_name) {
  ui::Div header = ui::div();
  header.id("minimal-header").flex_row().items_center().justify_center().flex_none().w_full().h(28).padding_x(12);
  attach_window_drag(header);
  return std::move(header_background(header).child(
      header_title(root, symbol_name).text_size(11).font_weight(ui::FontWeight::Medium)));
}

// The body is `relative`, so the absolute offsets of its three children count from its own edges.
// The text area starts 52 px down and ends 36 px above the bottom, which keeps strips free for the
// two lines; changing their offsets or text sizes means checking those insets.
ui::Div render_minimal_chrome(const MinimalInput& input, std::weak_ptr<AppRoot> root) {
  std::string crumb = symbol_crumb(input.symbols, input.current_symbol);
  return std::move(ui::div()
                       .id("minimal-body")
                       .relative()
                       .grow(1)
                       .w_full()
                       .child(minimal_text_area(input, root))
                       .child(info_line(input, crumb, root))
                       .child(footer_line(input, crumb, root)));
}

}  // namespace vyr
