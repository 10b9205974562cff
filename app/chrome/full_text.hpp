#pragma once

#include <string>

#include "ui/div.hpp"

namespace vyr {

// The tooltip of a shortened label: the label's whole text, wrapped.
struct FullText {
  std::string text;
  ui::AnyElement render() const;
};

ui::TooltipBuilder full_text_tooltip(std::string text);

}  // namespace vyr
