#pragma once

// The one table of the editor's commands. Every command is a name and a handler; the actions,
// their key bindings, the menus, the palette's rows and hints, the root view's action listeners
// and the key-down handler's command keys are all read from here (command_table.cpp).

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/action.hpp"
#include "ui/div.hpp"
#include "ui/keystroke.hpp"
#include "ui/menu.hpp"

namespace vyr {

class AppRoot;

// Runs a command on a window's root view.
using CommandRun = void (*)(AppRoot&);

// A command whose feature is not built yet: it is listed, bound and shown, and does nothing.
inline constexpr CommandRun kNotBuilt = nullptr;

// What the key-down handler makes of a command's first binding pressed with the control key
// (or with cmd where no binding took it).
enum class CommandKey : uint8_t {
  None,        // not a command key
  Runs,        // the command runs
  FullLayout,  // the full layout is shown: this way the sidebar key never hides the sidebar
};

// How the UI framework knows an action type: built by name, listened to by type.
struct ActionHooks {
  void (*register_type)();
  void (*listen)(ui::Div& root_element, const std::weak_ptr<AppRoot>& root, CommandRun run);
};

struct Command {
  std::string_view name;                // an action's name ("vyr::Save"), or a palette-only command's
  CommandRun run;                       // kNotBuilt while the feature is missing
  const ActionHooks* action = nullptr;  // none for palette-only commands
  CommandKey key = CommandKey::None;
};

struct KeyBindingRow {
  std::string_view keystroke;  // "cmd-shift-p"
  std::string_view command;
};

enum class MenuEntryKind : uint8_t { Item, Separator, Services };

struct MenuEntry {
  MenuEntryKind kind = MenuEntryKind::Item;
  std::string_view title;
  std::string_view command;
  std::optional<ui::StandardEditCommand> standard = std::nullopt;
};

struct MenuRow {
  std::string_view name;
  std::span<const MenuEntry> entries;
};

struct PaletteEntry {
  std::string_view title;
  std::string_view command;
};

// The commands in the order the root element attaches their action listeners.
std::span<const Command> command_table();
const Command* find_command(std::string_view name);
// The key bindings in installation order.
std::span<const KeyBindingRow> key_binding_rows();
std::span<const MenuRow> menu_rows();
// The palette's rows in display and filter order.
std::span<const PaletteEntry> palette_entries();

// The first binding of `command` as every hint shows it ("Ctrl+Shift+N", "F2"); "" without one.
std::string key_hint(std::string_view command);
// The command that the key-down handler runs for `keystroke`, whose cmd or ctrl key is held.
const Command* command_for_key(const ui::Keystroke& keystroke);

// Runs the command named `name` on `root`; nothing for one that is not built.
void run_command(AppRoot& root, std::string_view name);

}  // namespace vyr
