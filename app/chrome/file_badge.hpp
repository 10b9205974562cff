#pragma once

#include <string_view>
#include <utility>

#include "buffer/language.hpp"
#include "ui/color.hpp"

namespace vyr {

// The badge label and colour class of a file name, by the text after its last ".".
std::pair<std::string_view, std::string_view> file_badge(std::string_view file_name);

// The palette colour of a colour class ("accent", "blue", ...); unknown classes are secondary text.
ui::Hsla theme_color_by_name(std::string_view colour_class);

// The lower-case language name shown by the status bar and the tab strip ("-" for plain text).
std::string_view language_label(Language language);

}  // namespace vyr
