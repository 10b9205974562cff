#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "ui/scroll_handle.hpp"

namespace vyr {

enum class ViewMode : uint8_t { Minimal = 0, Full = 1, GitDiff = 2 };

// The single overlay shown over the editor.
enum class OverlayKind : uint8_t {
  None = 0,
  FileFinder = 1,
  CommandPalette = 2,
  ProjectSearch = 3,
  SymbolFinder = 4,
  BranchPicker = 5,
  HoverCard = 6,
  CodeActions = 7,
  References = 8,
  RenameBox = 9,
  SettingsPanel = 10,
};

struct EditorContextMenu {};
struct ExplorerContextMenu {
  std::string path;
};
using ContextMenu = std::variant<EditorContextMenu, ExplorerContextMenu>;

// View mode, overlays, their queries and selected rows, and the context menu.
struct OverlayState {
  ViewMode view_mode = ViewMode::Full;
  OverlayKind overlay_kind = OverlayKind::None;
  std::string branch_query;
  std::string finder_query;
  std::string palette_query;
  std::string search_query;
  std::string symbol_query;
  std::string rename_query;
  uint64_t query_head = 0;
  std::optional<uint64_t> query_anchor;
  uint64_t finder_row = 0;
  uint64_t palette_row = 0;
  uint64_t search_row = 0;
  uint64_t symbol_row = 0;
  uint64_t branch_row = 0;
  uint64_t code_action_row = 0;
  uint64_t reference_row = 0;
  ui::ScrollHandle overlay_scroll;
  std::optional<ContextMenu> context_menu;
  std::optional<std::pair<float, float>> context_menu_position;  // unset until a menu opens
};

}  // namespace vyr
