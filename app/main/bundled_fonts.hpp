#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "ui/text/text_system.hpp"

namespace vyr {

// The Geist Mono faces carried inside the program.
std::span<const uint8_t> geist_mono_regular();
std::span<const uint8_t> geist_mono_medium();

// Registers Regular, then Medium; the error is the text system's.
std::expected<void, std::string> register_bundled_fonts(ui::TextSystem& text);

}  // namespace vyr
