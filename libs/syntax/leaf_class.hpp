#pragma once

#include <string_view>

#include "buffer/language.hpp"
#include "syntax/highlight_class.hpp"

namespace vyr {

// Comment nodes are coloured whole and never descended into.
bool is_comment_kind(std::string_view kind);

// The class of a leaf (or comment node) of kind `kind` under a parent of kind `parent_kind`
// (empty for the root), whose clipped text is `text`.
HighlightClass leaf_class(std::string_view kind, std::string_view parent_kind,
                          std::string_view text, Language language);

}  // namespace vyr
