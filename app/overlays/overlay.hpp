#pragma once

// The overlay the window shows: none, or one value of one overlay type (overlay_type.hpp says
// what a type provides). A new overlay is a new type in this folder and one more alternative here.

#include <variant>

#include "overlays/branch_picker_overlay.hpp"
#include "overlays/code_actions_overlay.hpp"
#include "overlays/command_palette_overlay.hpp"
#include "overlays/file_finder_overlay.hpp"
#include "overlays/hover_card_overlay.hpp"
#include "overlays/project_search_overlay.hpp"
#include "overlays/references_overlay.hpp"
#include "overlays/rename_box_overlay.hpp"
#include "overlays/settings_panel_overlay.hpp"
#include "overlays/symbol_finder_overlay.hpp"

namespace vyr {

struct NoOverlay {
  static constexpr OverlayKind kKind = OverlayKind::None;
  static constexpr bool kEditorKeepsInput = true;
};

using Overlay = std::variant<NoOverlay, FileFinderOverlay, CommandPaletteOverlay, ProjectSearchOverlay,
                             SymbolFinderOverlay, BranchPickerOverlay, HoverCardOverlay, CodeActionsOverlay,
                             ReferencesOverlay, RenameBoxOverlay, SettingsPanelOverlay>;

}  // namespace vyr
