/*
 * Shows root.references as rows of one height, with the root's status text passed along for the
 * card. Enter and a press on a row both end in root.select_reference with an index into that same
 * list.
 */
#include "overlays/references_overlay.hpp"

#include "app_root/app_root.hpp"
#include "overlays/overlay_frame.hpp"
#include "theme/palette.hpp"

namespace vyr {

uint64_t ReferencesOverlay::row_count(const AppRoot& root) const { return root.references.size(); }

void ReferencesOverlay::confirm(AppRoot& root) const { root.select_reference(row); }

ui::AnyElement ReferencesOverlay::render(AppRoot& root, const OverlayCanvas& canvas) const {
  // Runs for a row when the list builds it, and reads the reference and the selected `row` at that
  // moment, so `i` must be below the number of references.
  auto reference_row = [&](size_t i) {
    const ReferenceRow& ref = root.references[i];
    ui::Div r = list_row(ui::ElementId("reference", i), i == row, 28,
                         on_root(root, [i](AppRoot& self) { self.select_reference(i); }));
    r.child(fixed_cell(
                42, small_text(std::to_string(ref.line) + ":" + std::to_string(ref.column), 10, theme::color_accent())))
        .child(
            ui::div().w(190).flex_none().text_size(10).text_color(theme::color_muted()).text_ellipsis().child(ref.path))
        .child(ui::div().grow(1).shrink(1).min_w(0).text_ellipsis().child(
            ref.line_text.empty() ? std::string("(empty line)") : ref.line_text));
    return ui::into_any(std::move(r));
  };
  // The 28 must match the height given to list_row above, since the tops come from it: row 3 spans
  // 84 to 112.
  ListBody body{.rows = uniform_rows(root.references.size(), 28, reference_row),
                .selected = row,
                .right_text = std::to_string(root.references.size()) + " reference(s)"};
  const std::string& status = root.references_status;
  return status_list_card(root, canvas, {"refs", 680, status, "↵ open    esc close"}, std::move(body), status);
}

}  // namespace vyr
