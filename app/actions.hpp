#pragma once

// The editor's 29 commands. Each is a type of its own without data; key bindings and menu items
// name them and the root view's listeners run them.

#include "ui/action.hpp"

namespace vyr::actions {

using ShowFuzzy = ui::SimpleAction<"vyr::ShowFuzzy">;
using ShowPalette = ui::SimpleAction<"vyr::ShowPalette">;
using ShowSettings = ui::SimpleAction<"vyr::ShowSettings">;
using ShowSearch = ui::SimpleAction<"vyr::ShowSearch">;
using FindInFile = ui::SimpleAction<"vyr::FindInFile">;
using ShowGitDiff = ui::SimpleAction<"vyr::ShowGitDiff">;
using NewFile = ui::SimpleAction<"vyr::NewFile">;
using OpenFile = ui::SimpleAction<"vyr::OpenFile">;
using OpenFolder = ui::SimpleAction<"vyr::OpenFolder">;
using ShowSymbol = ui::SimpleAction<"vyr::ShowSymbol">;
using ShowBranches = ui::SimpleAction<"vyr::ShowBranches">;
using ShowLsp = ui::SimpleAction<"vyr::ShowLsp">;
using ShowCodeActions = ui::SimpleAction<"vyr::ShowCodeActions">;
using ShowReferences = ui::SimpleAction<"vyr::ShowReferences">;
using ShowRename = ui::SimpleAction<"vyr::ShowRename">;
using Save = ui::SimpleAction<"vyr::Save">;
using Undo = ui::SimpleAction<"vyr::Undo">;
using Redo = ui::SimpleAction<"vyr::Redo">;
using SelectNextOccurrence = ui::SimpleAction<"vyr::SelectNextOccurrence">;
using ToggleInlineBlame = ui::SimpleAction<"vyr::ToggleInlineBlame">;
using ToggleSidebar = ui::SimpleAction<"vyr::ToggleSidebar">;
using ToggleTheme = ui::SimpleAction<"vyr::ToggleTheme">;
using CloseWindow = ui::SimpleAction<"vyr::CloseWindow">;
using Quit = ui::SimpleAction<"vyr::Quit">;
using CheckForUpdates = ui::SimpleAction<"vyr::CheckForUpdates">;
using Copy = ui::SimpleAction<"vyr::Copy">;
using Cut = ui::SimpleAction<"vyr::Cut">;
using Paste = ui::SimpleAction<"vyr::Paste">;
using SelectAll = ui::SimpleAction<"vyr::SelectAll">;

}  // namespace vyr::actions
