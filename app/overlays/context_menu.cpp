/*
 * Builds the right-click menu of the editor or the explorer as a card on a backdrop that fills its
 * parent. render_context_menu picks the entries by the kind of menu held in root.context_menu, and
 * each entry carries the action its click runs. Every action closes the menu itself through
 * close_menu, which clears that state and asks for a redraw. Click handlers hold AppRoot weakly,
 * so one that outlives it does nothing.
 */
#include "overlays/context_menu.hpp"

#include <functional>
#include <span>
#include <string>
#include <variant>

#include "actions.hpp"
#include "app_root/app_root.hpp"
#include "app_root/command_table.hpp"
#include "base/utf8.hpp"
#include "desktop/file_manager.hpp"
#include "overlays/overlay_parts.hpp"
#include "theme/palette.hpp"

namespace vyr {
namespace {

using Action = std::function<void(AppRoot&)>;

struct Entry {
  std::string_view label;
  std::string hint;  // "" for none
  Action action;
  bool separator_after = false;
};

void close_menu(AppRoot& root) {
  root.context_menu.reset();
  root.redraw();
}

// Closes the menu, then runs the command table's command: one whose feature is not built yet
// does nothing, as everywhere else.
Action command(std::string_view name) {
  // `name` is a view and the closure keeps only the view, so the text must outlive the menu; the
  // callers here pass the actions' kName constants. The menu is closed first, so the command finds
  // it already gone.
  return [name](AppRoot& root) {
    close_menu(root);
    run_command(root, name);
  };
}

void copy_selection(AppRoot& root) {
  // Without a selection nothing is written: the clipboard keeps what it held.
  if (auto text = root.selected_text()) root.app().write_clipboard(std::move(*text));
  close_menu(root);
}

std::vector<Entry> editor_entries() {
  using namespace actions;
  return {
      {"Copy", key_hint(Copy::kName), &copy_selection},
      {"Save", key_hint(Save::kName), command(Save::kName), true},
      {"Code Actions", key_hint(ShowCodeActions::kName), command(ShowCodeActions::kName)},
      {"Rename Symbol", key_hint(ShowRename::kName), command(ShowRename::kName)},
      {"Find References", key_hint(ShowReferences::kName), command(ShowReferences::kName), true},
      {"Toggle Blame", key_hint(ToggleInlineBlame::kName), command(ToggleInlineBlame::kName)},
  };
}

std::vector<Entry> explorer_entries(const std::string& path) {
  // `path` refers to a string inside root.context_menu, which close_menu destroys. Each action
  // therefore holds its own copy, and can go on using it after closing the menu. The full path is
  // worked out at the click, against the root open at that time.
  const auto full = [path](const AppRoot& root) { return context_menu_full_path(root.root, path); };
  return {
      {"Open in Editor", "Enter",
       [path](AppRoot& root) {
         close_menu(root);
         root.open_path(path);
       }},
      {"Open in Default App", "",
       [full](AppRoot& root) {
         close_menu(root);
         open_with_system_opener(full(root).native());
       }},
      {"Show in File Manager", "",
       [full](AppRoot& root) {
         close_menu(root);
         // The file manager may take a while to answer the bus; the window keeps drawing.
         root.app().spawn_background<RevealRoute>([file = full(root)] { return reveal_in_file_manager(file); },
                                                  [](RevealRoute, ui::App&) {});
       },
       true},
      {"Copy Path", "",
       [full](AppRoot& root) {
         // The clipboard takes text while a path is raw bytes, so bytes that are not valid UTF-8
         // are replaced in the copy.
         root.app().write_clipboard(utf8_lossy(full(root).native()));
         close_menu(root);
       }},
  };
}

ui::Div entry_row(const Entry& entry, const std::weak_ptr<AppRoot>& weak) {
  ui::Div row = ui::div();
  row.id(std::string(entry.label))
      .flex_row()
      .items_center()
      .h(24)
      .padding_x(10)
      .gap(10)
      .text_size(11)
      .text_color(theme::color_text_secondary())
      .hover([hover = theme::color_hover()](ui::StyleRefiner& s) { s.bg(hover); })
      .child(std::move(ui::div().grow(1).child(std::string(entry.label))));
  if (!entry.hint.empty()) {
    row.child(std::move(ui::div().text_size(9.5).text_color(theme::color_muted()).child(entry.hint)));
  }
  // The action is copied because `entry` belongs to a list that is gone once render_context_menu
  // returns, well before a click.
  row.on_click([weak, action = entry.action](const ui::ClickEvent&, ui::Window&, ui::App&) {
    if (auto self = weak.lock()) action(*self);
  });
  return row;
}

// A press on the card, with either button.
void on_any_press(ui::Div& element, const std::function<void(ui::Window&)>& listener) {
  for (auto button : {ui::MouseButton::Primary, ui::MouseButton::Secondary}) {
    element.on_mouse_down(button,
                          [listener](const ui::MouseDownEvent&, ui::Window& window, ui::App&) { listener(window); });
  }
}

}  // namespace

std::filesystem::path context_menu_full_path(const std::filesystem::path& root, std::string_view path) {
  // An absolute path is taken as it is; any other is joined to the root, so "src/a.cpp" under
  // "/work" gives "/work/src/a.cpp".
  if (path.starts_with('/')) return std::filesystem::path(path);
  return root / path;
}

// A menu must be open: root.context_menu is dereferenced without a check. A menu that is not the
// editor's is read as the explorer's. Without a stored position the card goes to the top left
// corner.
ui::AnyElement render_context_menu(AppRoot& root) {
  const auto entries = std::holds_alternative<EditorContextMenu>(*root.context_menu)
                           ? editor_entries()
                           : explorer_entries(std::get<ExplorerContextMenu>(*root.context_menu).path);
  const auto weak = root.weak_from_this();
  const auto [x, y] = root.context_menu_position.value_or(std::pair{0.0f, 0.0f});

  ui::Div card = ui::div();
  card.id("context-menu")
      .absolute()
      .left(x)
      .top(y)
      .flex_col()
      .w(190)
      .padding_y(4)
      .bg(theme::color_background())
      .border(0.5)
      .border_color(theme::color_border())
      .rounded(5)
      .shadow({hsla_from_rgba(0x33), {0, 10}, 26, 0});
  for (const Entry& entry : entries) {
    card.child(entry_row(entry, weak));
    if (entry.separator_after) card.child(menu_separator_style(ui::div()));
  }
  // The card is a child of the backdrop, whose handlers close the menu on a press. Without this
  // stop, pressing an entry would close the menu before the click on it was complete.
  on_any_press(card, [](ui::Window& window) { window.stop_propagation(); });

  // A press outside the card closes the menu. A left press goes no further; a right press goes
  // on to what lies below, so a right click elsewhere opens that place's menu in this one's stead.
  ui::Div backdrop = ui::div();
  backdrop.id("context-menu-backdrop").absolute().inset(0).child(std::move(card));
  backdrop.on_mouse_down(ui::MouseButton::Primary, [weak](const ui::MouseDownEvent&, ui::Window&, ui::App&) {
    if (auto self = weak.lock()) close_menu(*self);
  });
  backdrop.on_mouse_down(ui::MouseButton::Secondary, [weak](const ui::MouseDownEvent&, ui::Window& window, ui::App&) {
    if (auto self = weak.lock()) close_menu(*self);
    window.pass_press_below();
  });
  return ui::into_any(std::move(backdrop));
}

}  // namespace vyr
