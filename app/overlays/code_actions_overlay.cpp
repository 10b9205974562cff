/*
 * Lists root.code_actions and applies one by index, whether it is chosen with Enter or pressed.
 * The overlay keeps only the selected row; the actions and the status text live in AppRoot, so
 * each render shows what they hold at that moment.
 */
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
    // An action without an edit is still listed and still reacts to a press, but is marked "cmd"
    // and "unsupported"; apply_selected_code_action settles what happens to it.
    const bool edits = item.edit.has_value();
    ui::Div r = list_row(ui::ElementId("code-action", i), i == row, 26,
                         on_root(root, [i](AppRoot& self) { self.apply_selected_code_action(i); }));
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
  const CardFrame frame{"fix", 560, status.empty() ? "code actions" : "status", "↵ apply    esc close"};
  // With no actions the status takes the place of the list. This path gives the whole body away,
  // so it has to return before the code below uses it.
  if (body.rows.empty()) return status_list_card(root, canvas, frame, std::move(body), status);
  // Under the rows, what the last Enter or click did (a command not run, an edit refused).
  ui::Div middle = ui::div();
  middle.flex_col().min_h(0).child(results_list(root, canvas, body)).child(status_line(status));
  std::string right = std::move(body.right_text);
  return framed_card(root, canvas, frame, std::move(right), std::move(middle));
}

}  // namespace vyr
