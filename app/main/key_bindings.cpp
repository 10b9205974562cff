#include "main/key_bindings.hpp"

#include <array>

#include "actions.hpp"

namespace vyr {
namespace {

using namespace actions;

// Every action can be built by name from program load on.
const ui::RegisterAction<ShowFuzzy> kRegisterShowFuzzy;
const ui::RegisterAction<ShowPalette> kRegisterShowPalette;
const ui::RegisterAction<ShowSettings> kRegisterShowSettings;
const ui::RegisterAction<ShowSearch> kRegisterShowSearch;
const ui::RegisterAction<FindInFile> kRegisterFindInFile;
const ui::RegisterAction<ShowGitDiff> kRegisterShowGitDiff;
const ui::RegisterAction<NewFile> kRegisterNewFile;
const ui::RegisterAction<OpenFile> kRegisterOpenFile;
const ui::RegisterAction<OpenFolder> kRegisterOpenFolder;
const ui::RegisterAction<ShowSymbol> kRegisterShowSymbol;
const ui::RegisterAction<ShowBranches> kRegisterShowBranches;
const ui::RegisterAction<ShowLsp> kRegisterShowLsp;
const ui::RegisterAction<ShowCodeActions> kRegisterShowCodeActions;
const ui::RegisterAction<ShowReferences> kRegisterShowReferences;
const ui::RegisterAction<ShowRename> kRegisterShowRename;
const ui::RegisterAction<Save> kRegisterSave;
const ui::RegisterAction<Undo> kRegisterUndo;
const ui::RegisterAction<Redo> kRegisterRedo;
const ui::RegisterAction<SelectNextOccurrence> kRegisterSelectNextOccurrence;
const ui::RegisterAction<ToggleInlineBlame> kRegisterToggleInlineBlame;
const ui::RegisterAction<ToggleSidebar> kRegisterToggleSidebar;
const ui::RegisterAction<ToggleTheme> kRegisterToggleTheme;
const ui::RegisterAction<CloseWindow> kRegisterCloseWindow;
const ui::RegisterAction<Quit> kRegisterQuit;
const ui::RegisterAction<CheckForUpdates> kRegisterCheckForUpdates;
const ui::RegisterAction<Copy> kRegisterCopy;
const ui::RegisterAction<Cut> kRegisterCut;
const ui::RegisterAction<Paste> kRegisterPaste;
const ui::RegisterAction<SelectAll> kRegisterSelectAll;

constexpr std::array<BindingRow, 40> kBindings = {{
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

template <typename A>
ui::MenuItem item(std::string title, std::optional<ui::StandardEditCommand> standard = std::nullopt) {
  return ui::menu_action(std::move(title), std::make_unique<A>(), standard);
}

}  // namespace

std::span<const BindingRow> key_binding_table() { return kBindings; }

std::expected<void, std::string> install_key_bindings(ui::Keymap& keymap) {
  for (const auto& row : kBindings) {
    auto action = ui::ActionRegistry::global().build(row.action, nullptr);
    if (!action) return std::unexpected(action.error());
    if (auto added = keymap.add(row.keystroke, std::move(*action)); !added) return added;
  }
  return {};
}

std::vector<ui::Menu> application_menus() {
  using ui::StandardEditCommand;
  std::vector<ui::Menu> menus;
  menus.push_back({"vyr",
                   {item<CheckForUpdates>("Check for Updates..."), ui::MenuSeparator{},
                    item<ShowSettings>("Settings..."), ui::MenuSeparator{}, ui::ServicesSubmenu{},
                    ui::MenuSeparator{}, item<Quit>("Quit vyr")}});
  menus.push_back({"File",
                   {item<NewFile>("New File"), item<OpenFile>("Open File..."), item<ShowFuzzy>("Quick Open..."),
                    item<OpenFolder>("Open Folder..."), item<CloseWindow>("Close Window"), item<Save>("Save")}});
  menus.push_back({"Edit",
                   {item<Undo>("Undo", StandardEditCommand::Undo), item<Redo>("Redo", StandardEditCommand::Redo),
                    ui::MenuSeparator{}, item<Cut>("Cut", StandardEditCommand::Cut),
                    item<Copy>("Copy", StandardEditCommand::Copy), item<Paste>("Paste", StandardEditCommand::Paste),
                    item<SelectAll>("Select All", StandardEditCommand::SelectAll),
                    item<SelectNextOccurrence>("Select Next Occurrence")}});
  menus.push_back({"Navigate",
                   {item<ShowFuzzy>("Go to File..."), item<ShowSymbol>("Go to Symbol..."), item<FindInFile>("Find"),
                    item<ShowSearch>("Find in Files...")}});
  menus.push_back({"Git", {item<ShowGitDiff>("Diff Current File"), item<ToggleInlineBlame>("Toggle Inline Blame")}});
  menus.push_back({"LSP",
                   {item<ShowLsp>("Hover"), item<ShowCodeActions>("Code Actions..."),
                    item<ShowReferences>("Find References"), item<ShowRename>("Rename Symbol...")}});
  menus.push_back({"View", {item<ToggleSidebar>("Toggle Sidebar"), item<ToggleTheme>("Toggle Light/Dark Theme")}});
  return menus;
}

}  // namespace vyr
