/*
 * Draws the settings panel from the live settings and turns presses into changes of them. Drawing
 * reads the current values and stores actions in the rows and buttons; a press later locks the
 * weak root handle, edits the settings, saves and redraws, and the next draw shows the result. The
 * exclude glob takes another path: the root's query editing writes straight into the settings
 * string, and a hook saves after each edit. Inline blame and the shell command go through the
 * root's own operations, since more than a setting changes there.
 */
#include "overlays/settings_panel_overlay.hpp"

#include <cmath>
#include <filesystem>
#include <functional>

#include "actions.hpp"
#include "app_root/app_root.hpp"
#include "app_root/command_table.hpp"
#include "base/utf8.hpp"
#include "overlays/overlay_parts.hpp"
#include "theme/palette.hpp"

namespace vyr {
namespace {

using RootAction = std::function<void(AppRoot&)>;

// A width in pixels with its button text. The value is also the button's id number and what a
// press writes into the settings. Values within one list must lie at least 2 apart, or two buttons
// could look chosen at once.
struct WidthPreset {
  float value;
  std::string_view label;
};

constexpr WidthPreset kSidebarPresets[] = {{180, "Narrow (180px)"}, {244, "Default (244px)"}, {320, "Wide (320px)"}};
constexpr WidthPreset kRightPanePresets[] = {{240, "Narrow (240px)"}, {300, "Default (300px)"}, {380, "Wide (380px)"}};

// A change of the shared settings: made, saved (the window keeps the value when the save
// fails, and says so), shown.
RootAction changing(std::function<void(Settings&)> change) {
  // The settings are looked up at press time, so the change applies to what they hold then, not to
  // what was drawn. It must come before the save and the redraw, which would otherwise work from
  // the old values.
  return [change = std::move(change)](AppRoot& root) {
    change(*root.settings);
    root.save_settings_change();
    root.redraw();
  };
}

// The listener holds only a weak handle: it doesn't keep the root alive, and a press after the
// root is gone does nothing.
void on_left_click(ui::Div& element, const std::weak_ptr<AppRoot>& weak, RootAction action) {
  on_left_press(element, [weak, action = std::move(action)] {
    if (auto self = weak.lock()) action(*self);
  });
}

ui::Div section_header(std::string title, float top) {
  return std::move(ui::div()
                       .padding_top(top)
                       .padding_bottom(4)
                       .padding_x(20)
                       .text_size(9.5)
                       .font_weight(ui::FontWeight::Bold)
                       .text_color(theme::color_accent())
                       .child(std::move(title)));
}

ui::Div divider() { return std::move(ui::div().h(0.5).margin_y(6).margin_x(20).bg(theme::color_border())); }

ui::Div title_block(std::string_view title, std::string_view description) {
  return std::move(
      ui::div()
          .flex_col()
          .child(std::move(ui::div()
                               .text_size(12)
                               .font_weight(ui::FontWeight::Medium)
                               .text_color(theme::color_text_secondary())
                               .child(std::string(title))))
          .child(std::move(
              ui::div().margin_top(2).text_size(10).text_color(theme::color_muted()).child(std::string(description)))));
}

// A row with its title and description on the left and `control` on the right; a press anywhere
// on it runs `action`.
ui::Div control_row(std::string_view id, std::string_view title, std::string_view description, ui::Div control,
                    const std::weak_ptr<AppRoot>& weak, RootAction action) {
  ui::Div row = ui::div();
  row.id(std::string(id))
      .flex_row()
      .items_center()
      .justify_between()
      .padding_y(10)
      .padding_x(20)
      .hover([hover = theme::color_hover()](ui::StyleRefiner& s) { s.bg(hover); })
      .child(title_block(title, description))
      .child(std::move(control));
  // The press belongs to the whole row, which is why the install button passed in as a control has
  // no listener of its own.
  on_left_click(row, weak, std::move(action));
  return row;
}

ui::Div small_button(std::string label, Hsla text, Hsla border, Hsla background) {
  return std::move(ui::div()
                       .padding_y(4)
                       .padding_x(10)
                       .rounded(4)
                       .border(0.5)
                       .border_color(border)
                       .bg(background)
                       .text_size(10.5)
                       .font_weight(ui::FontWeight::Medium)
                       .text_color(text)
                       .child(std::move(label)));
}

ui::Div width_presets(std::string_view title, std::string_view description, std::span<const WidthPreset> presets,
                      bool sidebar, float current, const std::weak_ptr<AppRoot>& weak) {
  ui::Div buttons = ui::div();
  buttons.flex_row().gap(8).margin_top(8);
  // The name keeps the two rows' buttons apart even where their widths would match; with the width
  // as number, the default sidebar button is preset-sidebar 244.
  const std::string id = sidebar ? "preset-sidebar" : "preset-rightpane";
  for (const WidthPreset& preset : presets) {
    // The stored width is a float, so a preset counts as chosen when less than one pixel away:
    // 244.6 lights the 244 button, while 245 or 260 lights none.
    const bool chosen = std::abs(current - preset.value) < 1;
    ui::Div button = chosen ? small_button(std::string(preset.label), theme::color_background(), theme::color_accent(),
                                           theme::color_accent())
                            : small_button(std::string(preset.label), theme::color_text_secondary(),
                                           theme::color_faint(), theme::color_background());
    button.id(ui::ElementId(id, static_cast<uint64_t>(preset.value)));
    // Value and side are copied into the action, which runs after the loop variable is gone. The
    // side picks the field to write: the tree's width or the right pane's.
    on_left_click(button, weak, changing([value = preset.value, sidebar](Settings& s) {
                    (sidebar ? s.ui.tree_width : s.ui.right_width) = value;
                  }));
    buttons.child(std::move(button));
  }
  return std::move(ui::div()
                       .flex_col()
                       .padding_y(10)
                       .padding_x(20)
                       .hover([hover = theme::color_hover()](ui::StyleRefiner& s) { s.bg(hover); })
                       .child(title_block(title, description))
                       .child(std::move(buttons)));
}

// A stretch of the glob that gives way when the field is full. `from_end` keeps its end in view
// (the text before the caret), else its start.
ui::Div glob_piece(std::string text, bool from_end) {
  ui::Div piece = ui::div();
  // The outer box may shrink to nothing and clips; the inner one keeps the text's full width, so
  // the text is cut off rather than squeezed. With justify_end the overflow falls off the start,
  // leaving the chars nearest the caret.
  piece.flex_row().shrink(1).min_w(0).overflow_hidden().child(std::move(ui::div().flex_none().child(std::move(text))));
  if (from_end) piece.justify_end();
  return piece;
}

// The glob as typed: a placeholder when empty, the selected chars on the selection colour, or
// the caret at the cursor. A glob too long for the field is cut on both sides of the caret (or
// of the selection), so the caret stays in view.
ui::Div glob_text(const AppRoot& root, const std::string& glob) {
  ui::Div text = ui::div();
  // The zero minimum width lets this box shrink below its content, so a long glob can't push the
  // hint beside it out of the field.
  text.flex_row().items_center().grow(1).shrink(1).min_w(0).overflow_hidden().text_color(theme::color_text());
  // Counted in chars, as the query's head and selection are; é is one char but two bytes.
  const uint64_t n = count_chars(glob);
  // Cuts out chars from `from` up to but not including `to` by way of byte offsets, so no char is
  // split: for éa, piece(1, 2) starts at byte 2 and takes one byte, giving a.
  const auto piece = [&glob](uint64_t from, uint64_t to) {
    const size_t start = utf8_byte_offset(glob, from);
    return glob.substr(start, utf8_byte_offset(glob, to) - start);
  };
  if (glob.empty()) {
    // The search takes the field whole as one glob: alternatives go in braces, not after commas.
    return std::move(text.child(settings_caret_style(ui::div()))
                         .child(std::move(ui::div()
                                              .shrink(1)
                                              .min_w(0)
                                              .overflow_hidden()
                                              .text_ellipsis()
                                              .text_color(theme::color_muted())
                                              .child("e.g. {target,node_modules}/**"))));
  }
  // An empty selection counts as none and falls through to the caret.
  if (auto selection = root.query_selection(); selection && selection->first < selection->second) {
    // The positions are kept in the root, apart from this string, so they are clamped to its
    // length: with 5 chars, a selection of 3 to 9 becomes 3 to 5 and the last piece is empty.
    const uint64_t a = std::min(selection->first, n), b = std::min(selection->second, n);
    return std::move(text.child(glob_piece(piece(0, a), true))
                         .child(std::move(glob_piece(piece(a, b), false).bg(theme::color_accent_bg())))
                         .child(glob_piece(piece(b, n), false)));
  }
  // A head past the end draws the caret after the last char.
  const uint64_t at = std::min(root.query_head, n);
  return std::move(text.child(glob_piece(piece(0, at), true))
                       .child(settings_caret_style(ui::div()))
                       .child(glob_piece(piece(at, n), false)));
}

// Drawn as focused every time and without a press listener: while this panel is the shown overlay
// its query is the glob, so typing lands here without a click.
ui::Div glob_row(const AppRoot& root) {
  ui::Div field = ui::div();
  field.id("settings-glob-field")
      .flex_row()
      .items_center()
      .justify_between()
      .gap(8)
      .margin_top(8)
      .padding_y(6)
      .padding_x(10)
      .rounded(4)
      .border(1)
      .border_color(theme::color_accent())
      .bg(theme::color_hover())
      .text_size(11.5)
      .child(glob_text(root, root.settings->editor.search_exclude_glob))
      .child(std::move(
          ui::div().flex_none().text_size(9.5).text_color(theme::color_accent()).child("Focused (Type to Edit)")));
  return std::move(ui::div()
                       .flex_col()
                       .padding_y(8)
                       .padding_x(20)
                       .child(title_block("Search Exclude Glob",
                                          "Exclude files/folders matching these patterns from global search. Type to "
                                          "edit."))
                       .child(std::move(field)));
}

ui::Div install_button(const AppRoot& root) {
  std::error_code ec;
  // Asked of the disk at every draw, so the label follows the file without a stored flag. With the
  // error code exists doesn't throw; a failed check returns false, as does a link whose target is
  // gone, and the button then reads Install. The row runs its action under either label.
  if (std::filesystem::exists(root.shell_command_path, ec)) {
    return small_button("Installed ✓", theme::color_muted(), theme::color_border(), theme::color_background());
  }
  return small_button("Install", theme::color_background(), theme::color_accent(), theme::color_accent());
}

}  // namespace

std::string* SettingsPanelOverlay::query_text(AppRoot& root) { return &root.settings->editor.search_exclude_glob; }

const std::string* SettingsPanelOverlay::query_text(const AppRoot& root) const {
  return &root.settings->editor.search_exclude_glob;
}

// The edit is already in the settings when this runs, so only the save remains.
void SettingsPanelOverlay::after_query_edit(AppRoot& root) { root.save_settings_change(); }

ui::AnyElement SettingsPanelOverlay::render(AppRoot& root, const OverlayCanvas& canvas) const {
  const auto weak = root.weak_from_this();
  // For reading while drawing only; an action that captured this reference would use it after the
  // call has ended.
  const Settings& s = *root.settings;

  ui::Div title = ui::div();
  title.flex_col()
      .padding_y(16)
      .padding_x(20)
      .bg(theme::color_surface())
      .border_bottom(0.5)
      .border_color(theme::color_border())
      .child(std::move(ui::div()
                           .text_size(14)
                           .font_weight(ui::FontWeight::Semibold)
                           .text_color(theme::color_text())
                           .child("Preferences & Settings")))
      .child(std::move(ui::div()
                           .margin_top(4)
                           .text_size(10.5)
                           .text_color(theme::color_muted())
                           .child("Customize editor behavior. Changes persist automatically.")));

  // The switches read their state here, but a press flips the value stored by then. Inline blame
  // draws the window's flag instead of the setting, as the two can differ.
  ui::Div rows = ui::div();
  rows.flex_col()
      .padding_y(6)
      .child(section_header("EDITOR BEHAVIOR", 10))
      .child(control_row("toggle-soft-wrap", "Word Wrap", "Wrap long code lines to fit within the editor view width.",
                         toggle_switch(s.editor.soft_wrap), weak,
                         changing([](Settings& c) { c.editor.soft_wrap = !c.editor.soft_wrap; })))
      // The window's inline-blame command, as its key and menu run it; the switch also keeps the
      // window's flag as the setting new windows start with.
      .child(control_row("toggle-inline-blame", "Git Inline Blame",
                         "Show commit information and author annotation next to the cursor line.",
                         toggle_switch(root.inline_blame), weak,
                         [](AppRoot& r) {
                           // The command goes first because it flips the flag; copying before it
                           // would save the old value.
                           run_command(r, actions::ToggleInlineBlame::kName);
                           r.settings->editor.inline_blame = r.inline_blame;
                           r.save_settings_change();
                         }))
      .child(control_row("toggle-show-minimap", "Show Minimap",
                         "Show a high-level visual preview of your code on the right rail.",
                         toggle_switch(s.editor.show_minimap), weak,
                         changing([](Settings& c) { c.editor.show_minimap = !c.editor.show_minimap; })))
      .child(divider())
      .child(section_header("SEARCH PREFERENCES", 6))
      .child(glob_row(root))
      .child(divider())
      .child(section_header("UI LAYOUT", 6))
      .child(width_presets("Sidebar Width", "Width of the file explorer tree pane.", kSidebarPresets, true,
                           s.ui.tree_width, weak))
      .child(width_presets("Right Pane Width", "Width of the Git / LSP panel on the right.", kRightPanePresets, false,
                           s.ui.right_width, weak))
      .child(divider())
      .child(section_header("SYSTEM", 6))
      .child(control_row("install-cli", "Shell Command (vyr)",
                         "Install the `vyr` command so you can open files from the terminal.", install_button(root),
                         weak, [](AppRoot& r) { r.install_cli(); }));

  ui::Div body = ui::div();
  body.flex_col()
      .child(std::move(title))
      .child(std::move(rows))
      .child(overlay_text("Click options or type text to change settings", "esc close"));
  // The backdrop gets the closing action, under the same weak handle as the rows.
  return ui::into_any(overlay_backdrop(overlay_card(std::move(body), 540, canvas.height), [weak] {
    if (auto self = weak.lock()) self->close_overlay();
  }));
}

}  // namespace vyr
