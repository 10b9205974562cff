#pragma once

#include <span>
#include <string_view>

#include "ui/text/font_handles.hpp"
#include "ui/text/font_registry.hpp"
#include "ui/text/text_system.hpp"

namespace vyr::ui {

// Shapes one line with HarfBuzz: runs of equal font are shaped together, split where chars
// need a fallback font. `buffer` is scratch space reused between calls.
ShapedLine shape_text(FontRegistry& fonts, hb_buffer_t* buffer, std::string_view text, float font_size,
                      std::span<const TextRun> runs);

}  // namespace vyr::ui
