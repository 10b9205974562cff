#pragma once

namespace vyr {

// Width budgets of the chrome, all taken from the window width alone.
struct PanelWidths {
  float tree = 0;     // the status bar's path segment
  float right = 0;    // the status bar's git side; 0 hides the git summary
  float third = 0;    // every tab of the tab strip
  bool wide = false;  // narrow windows leave out the optional status segments and the pills
};

PanelWidths panel_widths(float window_width);

}  // namespace vyr
