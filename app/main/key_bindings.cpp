/*
 * Turns the rows of the command table into keymap entries and menus. Both paths look up each
 * command by name in the global action registry, so the actions must be registered before either
 * runs.
 */
#include "main/key_bindings.hpp"

#include "app_root/command_table.hpp"
#include "base/fatal.hpp"

namespace vyr {
namespace {

ui::MenuItem menu_item(const MenuEntry& entry) {
  switch (entry.kind) {
    case MenuEntryKind::Separator:
      return ui::MenuSeparator{};
    case MenuEntryKind::Services:
      return ui::ServicesSubmenu{};
    case MenuEntryKind::Item:
      break;
  }
  auto action = ui::ActionRegistry::global().build(entry.command, nullptr);
  // The menu functions return no error, so an unknown command goes to fatal, which must not
  // return: the next line dereferences the action.
  if (!action) fatal("menu item without an action: " + std::string(entry.command));
  return ui::menu_action(std::string(entry.title), std::move(*action), entry.standard);
}

}  // namespace

std::expected<void, std::string> install_key_bindings(ui::Keymap& keymap) {
  for (const KeyBindingRow& row : key_binding_rows()) {
    auto action = ui::ActionRegistry::global().build(row.command, nullptr);
    if (!action) return std::unexpected(action.error());
    // On a failure the bindings of earlier rows stay in the keymap.
    if (auto added = keymap.add(row.keystroke, std::move(*action)); !added) return added;
  }
  return {};
}

std::vector<ui::Menu> application_menus() {
  std::vector<ui::Menu> menus;
  for (const MenuRow& row : menu_rows()) {
    ui::Menu menu{std::string(row.name), {}};
    for (const MenuEntry& entry : row.entries) menu.items.push_back(menu_item(entry));
    menus.push_back(std::move(menu));
  }
  return menus;
}

}  // namespace vyr
