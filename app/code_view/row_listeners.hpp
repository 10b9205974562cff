#pragma once

#include <cstdint>
#include <memory>

#include "editor_row/editor_row.hpp"
#include "ui/div.hpp"

namespace vyr {

class AppRoot;

// The pointer listeners of the row of 1-based line `line_number`: primary press (click count
// and modifiers), secondary press and drag moves. `layout` is the row's text, filled when it is
// laid out, so positions become columns after the frame. Primary releases are the root's.
ui::Div& attach_row_listeners(std::weak_ptr<AppRoot> root, ui::Div& row, uint64_t line_number,
                              std::shared_ptr<const RowLayout> layout);

// A row whose text ran out before it was filled has the root read further into long lines.
EditorRow& read_more_when_short(std::weak_ptr<AppRoot> root, EditorRow& row);

// Wheel events over `pane` scroll the code.
ui::Div& attach_wheel_listener(std::weak_ptr<AppRoot> root, ui::Div& pane);

}  // namespace vyr
