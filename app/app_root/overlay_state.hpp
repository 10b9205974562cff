#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "overlays/overlay.hpp"
#include "ui/scroll_handle.hpp"

namespace vyr {

enum class ViewMode : uint8_t { Minimal = 0, Full = 1, GitDiff = 2 };

struct EditorContextMenu {};
struct ExplorerContextMenu {
  std::string path;
};
using ContextMenu = std::variant<EditorContextMenu, ExplorerContextMenu>;

// View mode, the shown overlay, the one query cursor all overlays share, and the context menu.
struct OverlayState {
  ViewMode view_mode = ViewMode::Full;
  Overlay overlay;
  uint64_t query_head = 0;
  std::optional<uint64_t> query_anchor;
  ui::ScrollHandle overlay_scroll;
  std::optional<ContextMenu> context_menu;
  std::optional<std::pair<float, float>> context_menu_position;  // unset until a menu opens

  OverlayKind overlay_kind() const {
    return std::visit([](const auto& shown) { return shown.kKind; }, overlay);
  }
};

}  // namespace vyr
