/*
 * Ties each command name to the function that runs it, and lists the key bindings, menus and
 * palette rows that refer to commands by that name. Entries built from an action type also carry
 * hooks that register the type and attach a listener for it to an element. Lookups go by name
 * through find_command, or by keystroke through first_binding and is_command_key. The tables are
 * constants, so row order is part of the behaviour: the first binding of a command is its main
 * one, and the first command that matches a key wins.
 */
#include "app_root/command_table.hpp"

#include <algorithm>
#include <array>

#include "actions.hpp"
#include "app_root/app_root.hpp"
#include "desktop/updater.hpp"

namespace vyr {
namespace {

using namespace actions;
using ui::StandardEditCommand;

// Instantiated once per action type, so the table can register a type through a plain function
// pointer without knowing it.
template <typename A>
void register_type() {
  ui::ActionRegistry::global().add(ui::simple_action_registration<A>());
}

// The handler captures the root weakly, so an element does not keep it alive; once the root is
// gone the action does nothing.
template <typename A>
void listen(ui::Div& root_element, const std::weak_ptr<AppRoot>& root, CommandRun run) {
  root_element.on_action<A>([root, run](const A&, ui::Window&, ui::App&) {
    if (auto self = root.lock()) run(*self);
  });
}

// One constant per action type, with static storage, so a Command can hold its address inside a
// constexpr table.
template <typename A>
constexpr ActionHooks kHooks{&register_type<A>, &listen<A>};

// Takes the name from A::kName, the same constant the bindings and menus use, so they cannot drift
// apart. Leaving key at None hides the command from command_for_key.
template <typename A>
constexpr Command action(CommandRun run, CommandKey key = CommandKey::None) {
  return {A::kName, run, &kHooks<A>, key};
}

// Turns a member function into a free function taking the root. The member pointer is a template
// argument, so the resulting address is a constant that fits the table.
template <auto Handler>
void call(AppRoot& root) {
  (root.*Handler)();
}

// Two steps, so call<> with a single member does not fit; the card is shown before the request is
// made.
void hover(AppRoot& root) {
  root.show_hover_card();
  root.request_hover();
}

void code_actions(AppRoot& root) {
  root.show_code_actions_overlay();
  root.request_code_actions();
}

// The confirmation needs a window to appear in, so without one the command does nothing.
void quit(AppRoot& root) {
  if (auto window = root.window()) confirm_quit(*window, root.app());
}

void updates(AppRoot& root) {
  if (auto window = root.window()) check_for_updates(*window, root.app());
}

// Order matters where keys overlap. ToggleInlineBlame (cmd-alt-b) has to stay ahead of
// ToggleSidebar (cmd-b): is_command_key ignores a pressed alt when the binding has none, so
// cmd-alt-b matches both and command_for_key returns the earlier one.
constexpr std::array kCommands = {
    action<ShowFuzzy>(&call<&AppRoot::show_file_finder>),
    action<ShowPalette>(&call<&AppRoot::show_palette>),
    action<ShowSettings>(&call<&AppRoot::show_settings>),
    action<ShowSearch>(&call<&AppRoot::show_workspace_search>, CommandKey::Runs),
    action<FindInFile>(&call<&AppRoot::find_in_file>, CommandKey::Runs),
    action<ShowGitDiff>(&call<&AppRoot::show_git_diff>),
    action<NewFile>(&call<&AppRoot::new_file>),
    action<OpenFile>(&call<&AppRoot::prompt_open_file>),
    action<OpenFolder>(&call<&AppRoot::prompt_open_folder>),
    action<ShowSymbol>(&call<&AppRoot::show_symbol_finder>),
    action<ShowBranches>(&call<&AppRoot::show_branches>),
    action<ShowLsp>(&hover),
    action<ShowCodeActions>(&code_actions),
    action<ShowReferences>(&call<&AppRoot::show_references>),
    action<ShowRename>(&call<&AppRoot::show_rename>),
    action<Save>(&call<&AppRoot::save>, CommandKey::Runs),
    action<Undo>(&call<&AppRoot::undo>, CommandKey::Runs),
    action<Redo>(&call<&AppRoot::redo>, CommandKey::Runs),
    action<SelectNextOccurrence>(&call<&AppRoot::select_next_occurrence>, CommandKey::Runs),
    action<ToggleInlineBlame>(&call<&AppRoot::toggle_inline_blame>, CommandKey::Runs),
    action<ToggleSidebar>(&call<&AppRoot::toggle_sidebar>, CommandKey::FullLayout),
    action<ToggleTheme>(&call<&AppRoot::toggle_theme>, CommandKey::Runs),
    action<CloseWindow>(&call<&AppRoot::close_window_action>),
    action<Quit>(&quit),
    action<CheckForUpdates>(&updates),
    action<Copy>(&call<&AppRoot::copy>, CommandKey::Runs),
    action<Cut>(&call<&AppRoot::cut>, CommandKey::Runs),
    action<Paste>(&call<&AppRoot::paste>, CommandKey::Runs),
    action<SelectAll>(&call<&AppRoot::select_all>, CommandKey::Runs),
    // Palette-only commands: no action, no binding, no menu item.
    Command{"palette::AssociateDefaultExtensions", &call<&AppRoot::associate_default_extensions>},
    Command{"palette::InstallShellCommand", &call<&AppRoot::install_cli>},
    Command{"palette::ToggleMinimap", &call<&AppRoot::toggle_minimap>},
};

// Every action can be built by name from program load on.
[[maybe_unused]] const bool kActionsRegistered = [] {
  // Runs during dynamic initialisation. kCommands is a compile-time constant, so it is already
  // filled by then. Palette-only commands have no hooks and are skipped.
  for (const Command& command : kCommands) {
    if (command.action) command.action->register_type();
  }
  return true;
}();

// For a command with several rows, the first is the one key_hint shows and command_for_key
// compares. OpenFolder, for example, is hinted as cmd-shift-n, not ctrl-shift-o or cmd-alt-o. The
// size is written out: a row too many fails to compile, while removing one without lowering 40
// leaves an empty row at the end.
constexpr std::array<KeyBindingRow, 40> kBindings = {{
    {"cmd-p", ShowFuzzy::kName},
    {"ctrl-p", ShowFuzzy::kName},
    {"cmd-n", NewFile::kName},
    {"cmd-o", OpenFile::kName},
    {"cmd-shift-n", OpenFolder::kName},
    {"cmd-k", ShowPalette::kName},
    {"ctrl-k", ShowPalette::kName},
    {"cmd-shift-p", ShowPalette::kName},
    {"f1", ShowPalette::kName},
    {"cmd-f", FindInFile::kName},
    {"cmd-shift-f", ShowSearch::kName},
    {"ctrl-shift-f", ShowSearch::kName},
    {"cmd-shift-d", ShowGitDiff::kName},
    {"ctrl-shift-d", ShowGitDiff::kName},
    {"ctrl-shift-o", OpenFolder::kName},
    {"cmd-alt-o", OpenFolder::kName},
    {"cmd-r", ShowSymbol::kName},
    {"ctrl-r", ShowSymbol::kName},
    {"cmd-t", ShowSymbol::kName},
    {"cmd-shift-o", ShowSymbol::kName},
    {"cmd-l", ShowLsp::kName},
    {"ctrl-l", ShowLsp::kName},
    {"cmd-.", ShowCodeActions::kName},
    {"ctrl-.", ShowCodeActions::kName},
    {"shift-f12", ShowReferences::kName},
    {"f2", ShowRename::kName},
    {"cmd-s", Save::kName},
    {"cmd-z", Undo::kName},
    {"cmd-shift-z", Redo::kName},
    {"cmd-d", SelectNextOccurrence::kName},
    {"cmd-b", ToggleSidebar::kName},
    {"cmd-alt-b", ToggleInlineBlame::kName},
    {"cmd-alt-t", ToggleTheme::kName},
    {"cmd-a", SelectAll::kName},
    {"cmd-c", Copy::kName},
    {"cmd-x", Cut::kName},
    {"cmd-v", Paste::kName},
    {"cmd-w", CloseWindow::kName},
    {"cmd-q", Quit::kName},
    {"cmd-,", ShowSettings::kName},
}};

constexpr MenuEntry kSeparator{MenuEntryKind::Separator, "", ""};

constexpr MenuEntry kAppMenu[] = {
    {MenuEntryKind::Item, "Check for Updates...", CheckForUpdates::kName},
    kSeparator,
    {MenuEntryKind::Item, "Settings...", ShowSettings::kName},
    kSeparator,
    {MenuEntryKind::Services, "", ""},
    kSeparator,
    {MenuEntryKind::Item, "Quit vyr", Quit::kName},
};
constexpr MenuEntry kFileMenu[] = {
    {MenuEntryKind::Item, "New File", NewFile::kName},
    {MenuEntryKind::Item, "Open File...", OpenFile::kName},
    {MenuEntryKind::Item, "Quick Open...", ShowFuzzy::kName},
    {MenuEntryKind::Item, "Open Folder...", OpenFolder::kName},
    {MenuEntryKind::Item, "Close Window", CloseWindow::kName},
    {MenuEntryKind::Item, "Save", Save::kName},
};
// The last field links an item to the toolkit's standard edit command. Select Next Occurrence has
// no such counterpart and leaves it at its default.
constexpr MenuEntry kEditMenu[] = {
    {MenuEntryKind::Item, "Undo", Undo::kName, StandardEditCommand::Undo},
    {MenuEntryKind::Item, "Redo", Redo::kName, StandardEditCommand::Redo},
    kSeparator,
    {MenuEntryKind::Item, "Cut", Cut::kName, StandardEditCommand::Cut},
    {MenuEntryKind::Item, "Copy", Copy::kName, StandardEditCommand::Copy},
    {MenuEntryKind::Item, "Paste", Paste::kName, StandardEditCommand::Paste},
    {MenuEntryKind::Item, "Select All", SelectAll::kName, StandardEditCommand::SelectAll},
    {MenuEntryKind::Item, "Select Next Occurrence", SelectNextOccurrence::kName},
};
constexpr MenuEntry kNavigateMenu[] = {
    {MenuEntryKind::Item, "Go to File...", ShowFuzzy::kName},
    {MenuEntryKind::Item, "Go to Symbol...", ShowSymbol::kName},
    {MenuEntryKind::Item, "Find", FindInFile::kName},
    {MenuEntryKind::Item, "Find in Files...", ShowSearch::kName},
};
constexpr MenuEntry kGitMenu[] = {
    {MenuEntryKind::Item, "Diff Current File", ShowGitDiff::kName},
    {MenuEntryKind::Item, "Toggle Inline Blame", ToggleInlineBlame::kName},
};
constexpr MenuEntry kLspMenu[] = {
    {MenuEntryKind::Item, "Hover", ShowLsp::kName},
    {MenuEntryKind::Item, "Code Actions...", ShowCodeActions::kName},
    {MenuEntryKind::Item, "Find References", ShowReferences::kName},
    {MenuEntryKind::Item, "Rename Symbol...", ShowRename::kName},
};
constexpr MenuEntry kViewMenu[] = {
    {MenuEntryKind::Item, "Toggle Sidebar", ToggleSidebar::kName},
    {MenuEntryKind::Item, "Toggle Light/Dark Theme", ToggleTheme::kName},
};

constexpr std::array<MenuRow, 7> kMenus = {{
    {"vyr", kAppMenu},
    {"File", kFileMenu},
    {"Edit", kEditMenu},
    {"Navigate", kNavigateMenu},
    {"Git", kGitMenu},
    {"LSP", kLspMenu},
    {"View", kViewMenu},
}};

// Several titles may share a command: "Git: Status" and "Git: Diff Current File" both name
// ShowGitDiff. The "palette::" strings must equal those in kCommands letter for letter; the
// compiler does not check this, and run_command ignores a name it cannot find.
constexpr std::array<PaletteEntry, 19> kPalette = {{
    {"System: Associate Default Extensions", "palette::AssociateDefaultExtensions"},
    {"Shell Command: Install 'vyr' command in PATH", "palette::InstallShellCommand"},
    {"Preferences: Open Settings", ShowSettings::kName},
    {"File: Open Folder...", OpenFolder::kName},
    {"File: Open File...", OpenFile::kName},
    {"File: Save", Save::kName},
    {"Goto File...", ShowFuzzy::kName},
    {"Goto Symbol in File...", ShowSymbol::kName},
    {"Find in Files...", ShowSearch::kName},
    {"Git: Switch Branch", ShowBranches::kName},
    {"Git: Diff Current File", ShowGitDiff::kName},
    {"Git: Toggle Inline Blame", ToggleInlineBlame::kName},
    {"Git: Status", ShowGitDiff::kName},
    {"View: Toggle Minimap", "palette::ToggleMinimap"},
    {"View: Toggle Sidebar", ToggleSidebar::kName},
    {"LSP: Code Actions...", ShowCodeActions::kName},
    {"LSP: Find References", ShowReferences::kName},
    {"LSP: Rename Symbol...", ShowRename::kName},
    {"Theme: Toggle Light/Dark", ToggleTheme::kName},
}};

// Gives nullopt both for a command without a row, such as ShowBranches, and for a row whose
// keystroke does not parse.
std::optional<ui::Keystroke> first_binding(std::string_view command) {
  auto row = std::ranges::find(kBindings, command, &KeyBindingRow::command);
  if (row == kBindings.end()) return std::nullopt;
  auto stroke = ui::parse_keystroke(row->keystroke);
  return stroke ? std::optional(*stroke) : std::nullopt;
}

// The binding's key, with shift as bound; alt, when bound, must be held and then shift is free.
bool is_command_key(const ui::Keystroke& bound, const ui::Keystroke& pressed) {
  if (bound.key != pressed.key) return false;
  // With cmd-alt-t bound, a press with alt and shift still matches, since shift is not looked at
  // on this path.
  if (bound.modifiers.alt) return pressed.modifiers.alt;
  // Shift separates cmd-z from cmd-shift-z. Cmd and ctrl are not compared, so a match does not
  // tell whether either was held; that is left to the caller.
  return bound.modifiers.shift == pressed.modifiers.shift;
}

}  // namespace

std::span<const Command> command_table() { return kCommands; }

// The pointer refers to the static table, so it stays valid for the whole run and is not the
// caller's to free. An unknown name gives nullptr.
const Command* find_command(std::string_view name) {
  auto it = std::ranges::find(kCommands, name, &Command::name);
  return it == kCommands.end() ? nullptr : &*it;
}

std::span<const KeyBindingRow> key_binding_rows() { return kBindings; }
std::span<const MenuRow> menu_rows() { return kMenus; }
std::span<const PaletteEntry> palette_entries() { return kPalette; }

// Commands without a usable binding get an empty string, so callers need no separate check.
std::string key_hint(std::string_view command) {
  auto stroke = first_binding(command);
  return stroke ? ui::keystroke_hint(*stroke) : "";
}

// Only finds the command; running it is up to the caller, who can read its key field to tell Runs
// from FullLayout. For cmd-shift-z, Undo is tried first and fails on shift, then Redo matches.
// Secondary bindings are not considered.
const Command* command_for_key(const ui::Keystroke& keystroke) {
  for (const Command& command : kCommands) {
    if (command.key == CommandKey::None) continue;
    if (auto bound = first_binding(command.name); bound && is_command_key(*bound, keystroke)) return &command;
  }
  return nullptr;
}

// Does not look at the key field, so commands marked None run from here too. An unknown name is
// ignored without any report.
void run_command(AppRoot& root, std::string_view name) {
  const Command* command = find_command(name);
  if (command && command->run) command->run(root);
}

}  // namespace vyr
