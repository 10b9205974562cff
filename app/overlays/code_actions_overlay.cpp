#include "overlays/code_actions_overlay.hpp"

#include "app_root/app_root.hpp"
#include "overlays/overlay_frame.hpp"
#include "theme/palette.hpp"

namespace vyr {

uint64_t CodeActionsOverlay::row_count(const AppRoot& root) const { return root.code_actions.size(); }

void CodeActionsOverlay::confirm(AppRoot& root) const { root.apply_selected_code_action(row); }

ui::AnyElement CodeActionsOverlay::render(AppRoot& root, const OverlayCanvas& canvas) const {
  auto action_row = [&](size_t i) {
    const CodeActionItem& item = root.code_actions[i];
    const bool edits = item.edit.has_value();
    // Applying an action comes with the language-server answers.
    ui::Div r = list_row(ui::ElementId("code-action", i), i == row, 26, nullptr);
    r.child(fixed_cell(
                16, edits ? small_text("↯", 10, theme::color_accent()) : small_text("cmd", 10, theme::color_muted())))
        .child(ui::div().grow(1).shrink(1).min_w(0).text_ellipsis().child(item.title))
        .child(small_text(edits ? "edit" : "unsupported", 9.5, theme::color_muted()));
    return ui::into_any(std::move(r));
  };
  ListBody body{.rows = uniform_rows(root.code_actions.size(), 26, action_row),
                .selected = row,
                .right_text = std::to_string(root.code_actions.size()) + " action(s)"};
  const std::string& status = root.code_action_status;
  return status_list_card(root, canvas,
                          {"fix", 560, status.empty() ? "code actions" : "status", "↵ apply    esc close"},
                          std::move(body), status);
}

}  // namespace vyr
