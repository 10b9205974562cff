#pragma once

// The settings panel: switches, the project search's exclude glob (typed into as the panel's
// query), width presets and the shell-command installer. Every change shows at once and is
// saved to config.toml.

#include <string>

#include "overlays/overlay_type.hpp"
#include "ui/element.hpp"

namespace vyr {

struct SettingsPanelOverlay {
  static constexpr OverlayKind kKind = OverlayKind::SettingsPanel;

  // The typed query is the settings' exclude glob itself.
  std::string* query_text(AppRoot& root);
  const std::string* query_text(const AppRoot& root) const;
  // Each edit of the glob is saved at once.
  void after_query_edit(AppRoot& root);
  ui::AnyElement render(AppRoot& root, const OverlayCanvas& canvas) const;
};

}  // namespace vyr
