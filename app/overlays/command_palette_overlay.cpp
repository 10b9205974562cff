/*
 * Filters the palette's commands by the query and runs the chosen one through
 * AppRoot::run_palette_command. row_count, confirm and render all read the same hits(), so a row
 * number means the same entry in each of them as long as the query stands.
 */
#include "overlays/command_palette_overlay.hpp"

#include "app_root/app_root.hpp"
#include "overlays/overlay_frame.hpp"
#include "overlays/palette_commands.hpp"
#include "theme/palette.hpp"

namespace vyr {

const std::vector<fuzzy::FuzzyHit<PaletteEntry>>& CommandPaletteOverlay::hits() const {
  // The command table never changes: one list version.
  return kept_hits.get(query, 0, palette_hits);
}

uint64_t CommandPaletteOverlay::row_count(const AppRoot&) const { return hits().size(); }

void CommandPaletteOverlay::confirm(AppRoot& root) {
  const auto& found = hits();
  // `row` can lie past the end, as when the query matches nothing; Enter then does nothing.
  if (row >= found.size()) return;
  root.run_palette_command(found[row].candidate->command);
}

ui::AnyElement CommandPaletteOverlay::render(AppRoot& root, const OverlayCanvas& canvas) const {
  const auto& found = hits();
  auto palette_row = [&](size_t i) {
    const PaletteEntry& entry = *found[i].candidate;
    const bool selected = i == row;
    // The handler keeps a copy of the command, not of the row number, so a press runs the entry
    // that was drawn even if the hits have changed since.
    ui::Div r =
        list_row(ui::ElementId("palette", i), selected, 24,
                 on_root(root, [command = entry.command](AppRoot& self) { self.run_palette_command(command); }));
    r.child(fixed_cell(14, small_text("›", 10, theme::color_accent())))
        .child(ui::div().grow(1).shrink(1).min_w(0).child(label_with_match_runs(
            std::string(entry.title), query, found[i].positions, 0,
            selected ? theme::color_text() : theme::color_text_secondary(), theme::color_accent())));
    // A command without a key has an empty hint and gets no label.
    if (std::string hint = key_hint(entry.command); !hint.empty()) r.child(small_text(hint, 9.5, theme::color_muted()));
    return ui::into_any(std::move(r));
  };
  ListBody body{.rows = uniform_rows(found.size(), 24, palette_row),
                .selected = row,
                .right_text = std::to_string(found.size()) + " commands"};
  return list_card(root, canvas, {">", 560, "commands", "↵ run    esc close"}, std::move(body));
}

}  // namespace vyr
