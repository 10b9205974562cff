#pragma once

#include <string_view>

#include "buffer/language.hpp"
#include "syntax/highlight_class.hpp"

namespace vyr {

// Colours one line (without its line break) by scanning its bytes; no state crosses lines.
// The segments' texts join back to the line, none is empty, and neighbours differ in class.
StyledRow highlight_line(std::string_view line, Language language);

// Appends highlight_line's segments as they are: the first is not merged with the list's last.
void append_highlighted_line(StyledRow& row, std::string_view text, Language language);

// Appends one run, merging it into the last segment when the classes match; empty text adds nothing.
void push_segment(StyledRow& row, std::string_view text, HighlightClass class_);

bool is_keyword(std::string_view word, Language language);
bool is_type_name(std::string_view word);
bool is_operator_char(char byte);

// At most three spaces (not tabs), then '#'.
bool is_markdown_heading(std::string_view line);
// Trimmed, it starts with '[', ends with ']' and is at least two bytes long.
bool is_toml_table_header(std::string_view line);

}  // namespace vyr
