#pragma once

#include "minimal_layout/minimal_layout.hpp"
#include "ui/div.hpp"

namespace vyr {

// The centred text column: numbered rows of the drawn lines, moved up by the scroll remainder.
ui::Div minimal_text_area(const MinimalInput& input, const std::weak_ptr<AppRoot>& root);

}  // namespace vyr
